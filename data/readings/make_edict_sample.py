#!/usr/bin/env python3
"""Makes evaluation-edict.tsv: random kanji headwords of EDICT with EDICT's readings.

    python3 data/readings/make_edict_sample.py [/usr/share/edict/edict [COUNT|all]] > data/readings/evaluation-edict.tsv

EDICT (Debian package `edict`) is the Electronic Dictionary Research and
Development Group's general Japanese-English dictionary, EUC-JP, one headword
and one reading a line; a headword with several readings has several lines.
A headword counts as kanji when it holds a CJK ideograph (U+4E00-U+9FFF), 々
or 〆. Headwords or readings that CP932 cannot hold are left out, since a
glossary cannot hold them. Readings are folded to hiragana as the suggester
gives them (ー, ヴ, ヵ, ヶ kept). The same file and seed give the same list.
"""
import random
import sys
from collections import defaultdict

SEED = 20270105
COUNT = 3000


def hiragana(text):
    return "".join(chr(ord(c) - 0x60) if "ァ" <= c <= "ン" else c for c in text)


def is_kanji(c):
    return "\u4e00" <= c <= "\u9fff" or c in "々〆"


def fits_cp932(text):
    try:
        text.encode("cp932")
        return True
    except UnicodeEncodeError:
        return False


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/edict/edict"
    readings = defaultdict(list)
    with open(path, encoding="euc-jp", errors="strict") as f:
        next(f)  # the file's own header line
        for line in f:
            head, _, rest = line.partition(" ")
            if not rest.startswith("[") or not any(is_kanji(c) for c in head):
                continue
            reading = hiragana(rest[1:rest.index("]")])
            if fits_cp932(head) and fits_cp932(reading) and reading not in readings[head]:
                readings[head].append(reading)
    heads = sorted(h for h, r in readings.items() if r)
    count = COUNT if len(sys.argv) < 3 else len(heads) if sys.argv[2] == "all" else int(sys.argv[2])
    sample = random.Random(SEED).sample(heads, count)
    print("# Evaluation list from EDICT: %d random kanji headwords of %d, with every reading" % (count, len(heads)))
    print("# EDICT gives them (name<TAB>readings separated by ;, any one counts as right).")
    print("# Source: EDICT, Electronic Dictionary Research and Development Group, as packaged")
    print("# by Debian (package edict, /usr/share/edict/edict). Licence: EDRDG General Dictionary")
    print("# Licence, Creative Commons Attribution-ShareAlike (CC BY-SA); this derived list is")
    print("# under the same licence. Made by data/readings/make_edict_sample.py (seed %d)." % SEED)
    for h in sample:
        print("%s\t%s" % (h, ";".join(readings[h])))


if __name__ == "__main__":
    main()
