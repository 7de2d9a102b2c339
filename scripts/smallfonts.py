#!/usr/bin/env python3
"""Drafts the two smallest chart fonts from the full-size one.

    smallfonts.py [FONTS_DIR]     (default: data/fonts of this checkout)

At reduction ratios of 3 and more a letter is only a mark, so the drafts keep
what still helps the eye: where words are, and how they rise and fall.

qxfont2 (ratios 3 to 6, characters 3 to 1 dots apart, lines 2.7 to 1.3 rows
apart): a mark 2 pixels wide (1 for the narrow i, l, punctuation; 3 for m,
w, M, W) on the baseline row 7, rising to row 6 where the full-size glyph has
ink in its rows 0..1 (capitals, digits, ascenders). Two rows are all a line
has room for at these ratios, so descenders are left out.

qxfont1 (ratios 6 and more, 1 dot apart or less): one pixel on the baseline
for every character that has ink, nothing for the blank.

A letter of the upper half that is a base letter with an accent (the code
page's table, src/platform/cp437.h, says which character a code is) takes
the mark of its base letter: an accent is not an ascender, and "Größe"
keeps the shape of "Grosse".

The pictures this writes are the fonts' source from then on; run it only to
start a new draft, and look at the result (fontsheet.py) before keeping it.
"""
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fontsheet import cp437_codes, read_font  # noqa: E402

CHARACTERS = {code: ch for ch, code in cp437_codes().items()}
NO_BREAK_SPACE = 255

WIDE = set("MWmw")

HEADER2 = """; qxfont2: the chart font for reduction ratios from 3 to 6, where
; characters stand 3 to 1 dots apart and lines about 2 rows apart. Each
; character is a mark that shows the shape of its word: small letters on
; the baseline row 7, capitals, digits and ascenders rising to row 6;
; 2 columns wide (i, l and punctuation 1, m, w, M and W 3). Accented
; letters take the mark of their base letter."""

HEADER1 = """; qxfont1: the chart font for reduction ratios of 6 and more, where
; characters stand 1 dot apart or less. Every character with ink is one dot
; on the baseline; the blank is empty, so the words still show where they are."""


def ink_rows(glyph):
    return [r for r in range(8) if glyph[r]]


def ink_width(glyph):
    cols = [c for c in range(8) if any(glyph[r] & (0x80 >> c) for r in range(8))]
    return cols[-1] - cols[0] + 1 if cols else 0


def mark_rows(rows):
    marks = set()
    for r in rows:
        marks.add(6 if r <= 1 else 7)
    return marks


def picture(rows_of_ink):
    return ["".join("#" if (r, c) in rows_of_ink else "." for c in range(8)) for r in range(8)]


def name_of(code):
    if code == 32:
        return "blank"
    if code == 92:
        return "backslash"
    if 32 < code < 127:
        return chr(code)
    if code == NO_BREAK_SPACE:
        return CHARACTERS[code] + " (no-break space)"
    if code >= 128:
        return CHARACTERS[code]
    return ""


def base_letter(code):
    """The code of the letter an accented letter of the upper half is built on, or None."""
    if code < 128:
        return None
    parts = unicodedata.decomposition(CHARACTERS[code]).split()
    if len(parts) != 2 or parts[0].startswith("<"):
        return None
    base = int(parts[0], 16)
    return base if base < 128 else None


def draft(glyphs, mark_for):
    out = []
    for code in range(256):
        base = base_letter(code)
        shape = glyphs[base] if base is not None else glyphs[code]
        cells = mark_for(base if base is not None else code, shape)
        out.append(("glyph %d %s" % (code, name_of(code))).rstrip())
        out += picture(cells)
    return out


def mark2(code, glyph):
    rows = ink_rows(glyph)
    if not rows:
        return set()
    width = 3 if chr(code) in WIDE else 1 if ink_width(glyph) <= 3 else 2
    return {(r, c) for r in mark_rows(rows) for c in range(width)}


def mark1(code, glyph):
    return {(7, 0)} if ink_rows(glyph) else set()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    fonts = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "fonts")
    glyphs = read_font(os.path.join(fonts, "qxfont8.txt"))
    for name, header, mark in (("qxfont2.txt", HEADER2, mark2), ("qxfont1.txt", HEADER1, mark1)):
        with open(os.path.join(fonts, name), "w") as f:
            f.write(header + "\n" + "\n".join(draft(glyphs, mark)) + "\n")


if __name__ == "__main__":
    main()
