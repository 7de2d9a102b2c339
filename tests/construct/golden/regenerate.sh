#!/bin/sh
# Writes the golden token dumps of the nested design anew with the qxtool of
# a build: tests/construct/golden/regenerate.sh BUILD_DIR
set -eu
build=${1:?usage: regenerate.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
qxtool=$(cd "$build" && pwd)/qxtool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name left-margin top-margin line-width sideways
while read -r name left top width sideways; do
    python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('<9h', 1016, 792, $left, $top, 629, 182, $width, $sideways, 0))" >"$work/qx.dfl"
    (cd "$work" && "$qxtool" tokens "$here/nested.qx") >"$here/$name"
    echo "wrote $name"
done <<LIST
nested-lw2.tok 0 0 2 0
nested-lw1-sideways-margins.tok 30 12 1 1
nested-lw7-sideways.tok 0 0 7 1
nested-lw16-margins.tok 100 40 16 0
LIST
