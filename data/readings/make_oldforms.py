#!/usr/bin/env python3
"""Makes oldforms.tsv: old and variant kanji forms with the present form they are read through.

    python3 data/readings/make_oldforms.py [/usr/share/edict/kanjidic2.xml.gz] > data/readings/oldforms.tsv

Source: KANJIDIC2 (Debian package kanjidic-xml), whose entries name a
character's variants by JIS or Unicode code. A character that is neither a
joyo nor a jinmeiyo kanji of its own (grade 1-9), or that is a jinmeiyo variant
of a joyo kanji (grade 10), is read through its one variant that is a joyo
kanji (grade 1-8). Both must be in CP932, since a glossary holds only those.
The list was read through by hand; EXCLUDED holds what that review took out.
"""
import gzip
import sys
import xml.etree.ElementTree as ET

# 叱 (しかる) is listed with 拝 as a variant, a confusion of two characters.
EXCLUDED = {"叱"}


def decode(kind, value):
    try:
        if kind == "ucs":
            return chr(int(value, 16))
        plane, row, cell = map(int, value.split("-"))
        two = bytes([0xA0 + row, 0xA0 + cell])
        if kind == "jis208":
            return two.decode("euc-jp")
        if kind == "jis212":
            return (b"\x8f" + two).decode("euc-jp")
        if kind == "jis213":
            return (two if plane == 1 else b"\x8f" + two).decode("euc_jis_2004")
    except (ValueError, UnicodeDecodeError):
        return None
    return None


def fits_cp932(c):
    try:
        c.encode("cp932")
        return True
    except UnicodeEncodeError:
        return False


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/edict/kanjidic2.xml.gz"
    chars = {}
    for ch in ET.parse(gzip.open(path)).getroot().iter("character"):
        grade = ch.find("misc/grade")
        chars[ch.find("literal").text] = (
            int(grade.text) if grade is not None else None,
            [(v.get("var_type"), v.text) for v in ch.findall("misc/variant")],
        )
    pairs = []
    for old, (grade, variants) in chars.items():
        if (grade is not None and grade <= 9) or old in EXCLUDED or not fits_cp932(old):
            continue
        present = {c for c in (decode(k, v) for k, v in variants)
                   if c in chars and chars[c][0] is not None and chars[c][0] <= 8}
        if len(present) == 1:
            new = present.pop()
            if fits_cp932(new) and new != old:
                pairs.append((old, new))
    print("# Old and variant kanji forms (old<TAB>present form), read through the present")
    print("# form where the analyser's dictionary lacks the old one (寫 as 写, 莖 as 茎).")
    print("# Source: KANJIDIC2, Electronic Dictionary Research and Development Group, as")
    print("# packaged by Debian (kanjidic-xml, /usr/share/edict/kanjidic2.xml.gz); its variant")
    print("# fields with its grades (joyo 1-8, jinmeiyo variants 10). Licence: EDRDG General")
    print("# Dictionary Licence, Creative Commons Attribution-ShareAlike (CC BY-SA); this")
    print("# derived table is under the same licence. Made by data/readings/make_oldforms.py.")
    for old, new in sorted(pairs):
        print("%s\t%s" % (old, new))


if __name__ == "__main__":
    main()
