#!/usr/bin/env python3
"""Turns two real glossaries into the CSV that `quillmere-cli import` takes,
for trying the link report (`quillmere-cli lint`) on real data.

  scripts/realdata-csv.py edict  [/usr/share/edict/edict]          > edict.csv
  scripts/realdata-csv.py jargon [/usr/share/info/jargon.info.gz]  > jargon.csv

edict:  the Japanese-English dictionary EDICT (Debian package `edict`, EUC-JP,
        one entry a line: `NAME [READING] /gloss/gloss/.../`). The name is the
        headword, the reading its kana (as hiragana), the explanation the glosses
        one a line. EDICT has no cross-references, so no related names.
jargon: the Jargon File (Debian package `jargon`, its Info file). Each entry
        `:NAME: ...` becomes a term (no reading: the names are Latin); its text
        is the explanation with the braces of `{other entry}` taken away, and
        those cross-references, in order and once each, are its related names.

Rows holding a character Shift_JIS (CP932) cannot hold are left out (and
counted on standard error), since `import` refuses them; so is a second entry
of the same name and reading.
"""
import csv
import gzip
import re
import sys


def cp932_ok(*texts):
    try:
        for t in texts:
            t.encode("cp932")
        return True
    except UnicodeEncodeError:
        return False


def hiragana(text):
    return "".join(chr(ord(c) - 0x60) if "\u30a1" <= c <= "\u30f6" else c for c in text)


KANA_FIRST = set(chr(c) for c in range(ord("あ"), ord("ん") + 1)) - set("ぁぃぅぇぉっゃゅょゎゐゑ")


def edict_rows(path):
    with open(path, encoding="euc_jp", errors="replace") as f:
        lines = f.read().splitlines()
    for line in lines[1:]:  # the first line is the file's own header
        m = re.match(r"^(\S+) (?:\[([^\]]*)\] )?/(.*)/$", line)
        if not m:
            continue
        name, reading, glosses = m.group(1), m.group(2) or m.group(1), m.group(3)
        explanation = "\n".join(g for g in glosses.split("/") if g)
        reading = hiragana(reading)
        if reading[0] not in KANA_FIRST:
            continue  # a reading whose first character decides no category (ゝ, っ, ー)
        yield name, reading, explanation, []


def jargon_rows(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="latin-1") as f:
        text = f.read()
    for node in text.split("\x1f"):
        if "Up: = " not in node.split("\n\n", 1)[0]:
            continue  # not a node of the lexicon's letters (the preface, appendices)
        # An entry begins a line with :NAME: and runs to the next such line.
        for m in re.finditer(r"(?ms)^:([^:\n]+):(.*?)(?=^:[^:\n]+:|\Z)", node):
            name = m.group(1).strip()
            body = m.group(2)
            related = []
            for ref in re.findall(r"\{+([^{}]+)\}+", body):
                ref = " ".join(ref.split())
                if ref and ref != name and ref not in related:
                    related.append(ref)
            body = re.sub(r"\{+([^{}]+)\}+", lambda r: r.group(1), body)
            paragraphs = [" ".join(p.split()) for p in re.split(r"\n\s*\n", body)]
            yield name, "", "\n".join(p for p in paragraphs if p), related


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("edict", "jargon"):
        sys.exit(__doc__)
    kind = sys.argv[1]
    default = "/usr/share/edict/edict" if kind == "edict" else "/usr/share/info/jargon.info.gz"
    path = sys.argv[2] if len(sys.argv) > 2 else default
    rows = edict_rows(path) if kind == "edict" else jargon_rows(path)
    out = csv.writer(sys.stdout, lineterminator="\n")
    out.writerow(["name", "reading", "explanation", "related"])
    seen, dropped = set(), 0
    for name, reading, explanation, related in rows:
        if (name, reading) in seen or not cp932_ok(name, reading, explanation, *related):
            dropped += 1
            continue
        seen.add((name, reading))
        out.writerow([name, reading, explanation, "\n".join(related)])
    print(f"{len(seen)} terms, {dropped} left out", file=sys.stderr)


if __name__ == "__main__":
    main()
