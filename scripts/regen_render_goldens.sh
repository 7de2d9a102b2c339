#!/bin/sh
# Writes the golden chart pictures of qxtool render anew with the qxtool of a
# build: scripts/regen_render_goldens.sh BUILD_DIR
# Run it only after an intended change to drawing, fonts or layout, and look
# at the new pictures before committing them.
set -eu
build=${1:?usage: regen_render_goldens.sh BUILD_DIR}
top=$(cd "$(dirname "$0")/.." && pwd)
golden=$top/tests/tools/golden
qxtool=$(cd "$build" && pwd)/qxtool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# picture design ratio (built-in options: no qx.dfl in the working directory)
while read -r name design ratio; do
    (cd "$work" && "$qxtool" render "$golden/$design" "$golden/$name" "$ratio")
    echo "wrote $name"
done <<LIST
render-1.png render.qx 1
render-2.5.png render.qx 2.5
upper-half.png upper-half-utf8.qx 1
LIST

# The nested design of the golden token dumps under their options:
# picture ratio left-margin top-margin line-width sideways
nested=$top/tests/construct/golden/nested.qx
while read -r name ratio left top width sideways; do
    python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('<9h', 1016, 792, $left, $top, 629, 182, $width, $sideways, 0))" >"$work/qx.dfl"
    (cd "$work" && "$qxtool" render "$nested" "$golden/$name" "$ratio")
    echo "wrote $name"
done <<LIST
nested-lw2.png 1 0 0 2 0
nested-lw1-sideways-margins.png 1 30 12 1 1
nested-lw7-sideways.png 1 0 0 7 1
nested-lw16-margins.png 1 100 40 16 0
nested-lw16-margins-3.png 3 100 40 16 0
LIST
