#!/usr/bin/env python3
"""Renders a chart font picture file to a PNG for review.

    fontsheet.py FONT.txt OUT.png [--ratio R] [--scale S] [--tall T] [--text-only] [TEXT ...]

The picture shows the 256 glyphs in a 16 x 16 table (unless --text-only), then each TEXT line (or
a default sample) laid out as the chart renderer places glyphs at reduction
ratio R: the pen advances by 10 / R and drops to whole pixels after every
character, and successive lines are 8 / R rows apart with the baseline on
glyph row 7. Each pixel becomes S x (S * T) pixels of the PNG; --tall 2
gives the proportions of the colour adapter's screen. TEXT is Unicode;
its letters beyond ASCII are drawn with the code page 437 glyphs that the
program's own table (src/platform/cp437.h) gives them, and characters below
128 stand for their own code, so "\\x0f" is the sun.
"""
import argparse
import os
import re
import struct
import zlib

CP437_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "platform", "cp437.h")

SAMPLE = [
    "Tessary draws structure charts: if x > 0 then",
    "while (queue not empty) do  get next job;",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789",
    "abcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./",
    ":;<=>?@[\\]^_`{|}~  typing quickly, jumpy gqy",
    "\x0f  <ESC> Main Menu  \x0f  <F1> Help  \x0f \x11\x1e\x1f\x10 \x12 \x1d",
    "Gr\u00f6\u00dfe pr\u00fcfen: \u00dcbergr\u00f6\u00dfe, \u00c4rger, \u00d6l, \u00e4hnlich",
    "Gar\u00e7on, d\u00e9j\u00e0 \u00e9t\u00e9, na\u00efve, \u00eele, \u00c9cole, \u00c7a, se\u00f1or, \u00c5se, \u00c6gir",
    "\u03b1 \u2264 \u03c0\u00b7r\u00b2, \u03a3 x \u2265 0, \u00b1\u00bd \u00bc 20\u00b0, \u221ax \u2248 \u221e, \u00bfqu\u00e9?",
    "\u250c\u2500\u252c\u2500\u2510 \u2554\u2550\u2566\u2550\u2557 \u2552\u2564\u2555 \u2553\u2565\u2556 \u2591\u2592\u2593\u2588\u2584\u258c\u2590\u2580",
    "\u251c\u2500\u253c\u2500\u2524 \u2560\u2550\u256c\u2550\u2563 \u255e\u256a\u2561 \u255f\u256b\u2562",
    "\u2514\u2500\u2534\u2500\u2518 \u255a\u2550\u2569\u2550\u255d \u2558\u2567\u255b \u2559\u2568\u255c",
]


def cp437_codes():
    """The code of each Unicode character of code page 437, from the program's table."""
    with open(CP437_HEADER, encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("cp437_to_unicode[256]"):]
    body = body[:body.index("};")]
    points = [int(h, 16) for h in re.findall(r"0x([0-9A-Fa-f]{4})", body)]
    assert len(points) == 256, "cp437.h: expected 256 code points"
    codes = {}
    # The blank is 0x20, not byte 0 that also shows as one.
    for code in list(range(32, 256)) + list(range(32)):
        codes.setdefault(chr(points[code]), code)
    return codes


def code_of(ch, codes):
    if ord(ch) < 128:
        return ord(ch)
    return codes.get(ch)


def read_font(path):
    glyphs = [[0] * 8 for _ in range(256)]
    with open(path) as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line or line.startswith(";"):
            continue
        words = line.split()
        code = int(words[1])
        for row in range(8):
            cells = lines[i + row][:8]
            glyphs[code][row] = sum(0x80 >> c for c in range(8) if cells[c] == "#")
        i += 8
    return glyphs


def draw_glyph(canvas, glyph, x, y_top):
    for row in range(8):
        bits = glyph[row]
        for col in range(8):
            if bits & (0x80 >> col):
                yy, xx = y_top + row, x + col
                if 0 <= yy < len(canvas) and 0 <= xx < len(canvas[0]):
                    canvas[yy][xx] = 1


def write_png(path, canvas, scale, tall):
    height, width = len(canvas), len(canvas[0])
    raw = bytearray()
    for row in canvas:
        line = bytearray([0])
        for v in row:
            line += bytes([0 if v else 255]) * scale
        raw += bytes(line) * (scale * tall)
    w, h = width * scale, height * scale * tall

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("font")
    ap.add_argument("out")
    ap.add_argument("--ratio", type=float, default=1.0)
    ap.add_argument("--scale", type=int, default=3)
    ap.add_argument("--tall", type=int, default=1)
    ap.add_argument("--text-only", action="store_true")
    ap.add_argument("text", nargs="*")
    args = ap.parse_intermixed_args()
    glyphs = read_font(args.font)
    texts = args.text or SAMPLE
    advance = 10.0 / args.ratio
    codes = cp437_codes()
    table_h = 0 if args.text_only else 16 * 10 + 4
    width = max(16 * 10 + 4, int(max(len(t) for t in texts) * advance) + 12)
    height = table_h + int(len(texts) * 8 / args.ratio) + 16
    canvas = [[0] * width for _ in range(height)]
    for code in range(256 if table_h else 0):
        draw_glyph(canvas, glyphs[code], 2 + (code % 16) * 10, 2 + (code // 16) * 10)
    for n, text in enumerate(texts):
        baseline = table_h + 4 + int((7 + 8 * n) / args.ratio)
        x = 4
        for ch in text:
            code = code_of(ch, codes)
            if code is not None and ch not in "\t\n":
                draw_glyph(canvas, glyphs[code], x, baseline - 7)
            x = int(x + advance)
    write_png(args.out, canvas, args.scale, args.tall)


if __name__ == "__main__":
    main()
