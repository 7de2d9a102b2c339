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

# picture ratio (built-in options: no qx.dfl in the working directory)
while read -r name ratio; do
    (cd "$work" && "$qxtool" render "$golden/render.qx" "$golden/$name" "$ratio")
    echo "wrote $name"
done <<LIST
render-1.png 1
render-2.5.png 2.5
LIST
