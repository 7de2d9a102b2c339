#!/usr/bin/env python3
"""Renders a chart font picture file to a PNG for review.

    fontsheet.py FONT.txt OUT.png [--ratio R] [--scale S] [--tall T] [--text-only] [TEXT ...]

The picture shows the 128 glyphs in a 16 x 8 table (unless --text-only), then each TEXT line (or
a default sample) laid out as the chart renderer places glyphs at reduction
ratio R: the pen advances by 10 / R and drops to whole pixels after every
character, and successive lines are 8 / R rows apart with the baseline on
glyph row 7. Each pixel becomes S x (S * T) pixels of the PNG; --tall 2
gives the proportions of the colour adapter's screen.
"""
import argparse
import struct
import zlib

SAMPLE = [
    "Tessary draws structure charts: if x > 0 then",
    "while (queue not empty) do  get next job;",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789",
    "abcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./",
    ":;<=>?@[\\]^_`{|}~  typing quickly, jumpy gqy",
    "\x0f  <ESC> Main Menu  \x0f  <F1> Help  \x0f \x11\x1e\x1f\x10 \x12 \x1d",
]


def read_font(path):
    glyphs = [[0] * 8 for _ in range(128)]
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
    table_h = 0 if args.text_only else 8 * 10 + 4
    width = max(16 * 10 + 4, int(max(len(t) for t in texts) * advance) + 12)
    height = table_h + int(len(texts) * 8 / args.ratio) + 16
    canvas = [[0] * width for _ in range(height)]
    for code in range(128 if table_h else 0):
        draw_glyph(canvas, glyphs[code], 2 + (code % 16) * 10, 2 + (code // 16) * 10)
    for n, text in enumerate(texts):
        baseline = table_h + 4 + int((7 + 8 * n) / args.ratio)
        x = 4
        for ch in text:
            code = ord(ch)
            if code < 128 and ch not in "\t\n":
                draw_glyph(canvas, glyphs[code], x, baseline - 7)
            x = int(x + advance)
    write_png(args.out, canvas, args.scale, args.tall)


if __name__ == "__main__":
    main()
