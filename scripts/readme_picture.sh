#!/usr/bin/env bash
# Draws the pictures the README shows, with qxtool render:
#   docs/chart.png            the opening example, with the built-in options
#   docs/constructs/NAME.png  one small chart for each docs/constructs/NAME.qx
#   docs/loops.svg            examples/loops.qx as vector graphics (qxtool export)
#   docs/login-STYLE.svg      examples/login.qx in the export's print and document styles
# Usage: scripts/readme_picture.sh [BUILD_DIR]   (default: build, built first
# when qxtool is missing there).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
case "$build" in /*) ;; *) build=$(pwd)/$build ;; esac
qxtool=$build/qxtool
if [ ! -x "$qxtool" ]; then
  "$top/scripts/build.sh" "$build"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sixteen-bit little-endian values, as the defaults file keeps them.
le16() { printf "\\$(printf '%03o' $(($1 & 255)))\\$(printf '%03o' $(($1 >> 8 & 255)))"; }

# The options for the small charts: the built-in paper and line width, a
# chart 3.33 inches wide and as short as the design allows (qxtool enlarges
# a chart that needs more room, as a batch run does).
small_options() {
  local paper_width=1016 paper_length=792 left=0 top_margin=0
  local chart_width=400 chart_length=1 line_width=2 sideways=0 file_name=0
  for v in $paper_width $paper_length $left $top_margin $chart_width $chart_length \
           $line_width $sideways $file_name; do
    le16 "$v"
  done
}

# qxtool draws one pixel per printer dot, 120 an inch across but only 72
# down; the README shows the charts in the proportions of the printed page,
# so every row is repeated to make 5 rows of every 3. qxtool writes one-bit
# grey; the README's pictures are 8-bit grey.
stretch_to_paper() {   # picture
  python3 - "$1" <<'PY'
import struct, sys, zlib

path = sys.argv[1]
data = open(path, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, header = 8, b"", None
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        header = body
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
assert depth in (1, 8) and (colour, interlace) == (0, 0), "expected one-bit or 8-bit grey, not interlaced"
row_bytes = width if depth == 8 else (width + 7) // 8

raw = zlib.decompress(idat)
rows, prev = [], bytearray(row_bytes)
for r in range(height):
    line = raw[r * (row_bytes + 1):(r + 1) * (row_bytes + 1)]
    kind, row = line[0], bytearray(line[1:])
    for i in range(row_bytes):
        left = row[i - 1] if i else 0
        up, corner = prev[i], prev[i - 1] if i else 0
        if kind == 1:
            row[i] = (row[i] + left) & 255
        elif kind == 2:
            row[i] = (row[i] + up) & 255
        elif kind == 3:
            row[i] = (row[i] + (left + up) // 2) & 255
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            row[i] = (row[i] + pred) & 255
    prev = row
    if depth == 1:
        row = bytearray(255 if row[x >> 3] & (0x80 >> (x & 7)) else 0 for x in range(width))
    rows.append(bytes(row))

tall = (height * 5 + 2) // 3
out = b"".join(b"\0" + rows[min(j * 3 // 5, height - 1)] for j in range(tall))

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
    f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, tall, 8, 0, 0, 0, 0)))
    f.write(chunk(b"IDAT", zlib.compress(out, 9)))
    f.write(chunk(b"IEND", b""))
PY
}

render() {   # design picture [directory to run in]
  local design=$1 picture=$2 dir=${3:-$work/plain}
  mkdir -p "$dir"
  (cd "$dir" && "$qxtool" render "$design" "$picture")
  stretch_to_paper "$picture"
  echo "drew ${picture#$top/}"
}

# The opening picture is what a new user sees first: no defaults file at all.
render "$top/examples/login.qx" "$top/docs/chart.png"

mkdir -p "$work/small"
small_options > "$work/small/qx.dfl"
for design in "$top"/docs/constructs/*.qx; do
  render "$design" "${design%.qx}.png" "$work/small"
done

# The chart of "Charts in documents", as the vector graphics a document takes.
mkdir -p "$work/plain"
(cd "$work/plain" && "$qxtool" export "$top/examples/loops.qx" "$top/docs/loops.svg")
echo "drew docs/loops.svg"

# The charts of "Charts from code": a C function and a Python function,
# imported and drawn with the built-in options.
mkdir -p "$top/docs/code"
"$qxtool" import "$top/examples/code/sort.c" --function quicksort -o "$top/docs/code/quicksort.qx"
"$qxtool" import "$top/examples/code/inventory.py" --function binary_search -o "$top/docs/code/binary_search.qx"
for design in "$top"/docs/code/*.qx; do
  render "$design" "${design%.qx}.png"
done
# The two styles of the export, side by side in the README.
for style in print document; do
  (cd "$work/plain" && "$qxtool" export "$top/examples/login.qx" "$top/docs/login-$style.svg" --style "$style")
  echo "drew docs/login-$style.svg"
done
