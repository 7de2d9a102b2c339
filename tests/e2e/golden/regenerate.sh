#!/bin/sh
# Writes the golden printer streams and pages of cases.txt anew with the
# tessary of a build: tests/e2e/golden/regenerate.sh BUILD_DIR
# Run it only after an intended change to what is printed, and look at the
# new pages before committing them. The pages are stored recompressed at
# zlib level 9 (the test compares their pixels, not their bytes).
set -eu
build=${1:?usage: regenerate.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
tessary=$(cd "$build" && pwd)/tessary
out=$here/print
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Recompresses the picture data of PNG files in place.
recompress() {
    python3 - "$@" <<'PY'
import struct, sys, zlib
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    chunks, at = [], 8
    while at < len(data):
        n = struct.unpack('>I', data[at:at + 4])[0]
        chunks.append((data[at + 4:at + 8], data[at + 8:at + 8 + n]))
        at += 12 + n
    pixels = zlib.compress(zlib.decompress(b''.join(b for t, b in chunks if t == b'IDAT')), 9)
    out, written = [data[:8]], False
    for kind, body in chunks:
        if kind == b'IDAT':
            if written:
                continue
            body, written = pixels, True
        crc = zlib.crc32(kind + body) & 0xffffffff
        out.append(struct.pack('>I', len(body)) + kind + body + struct.pack('>I', crc))
    open(path, 'wb').write(b''.join(out))
PY
}

# One batch print of the design in the run directory into the printer given.
print_into() {
    (cd "$1" && env -u TESSARY_SCREEN_LOG TESSARY_DISPLAY=headless TESSARY_KEYS='
' TESSARY_PRINTER="$2" "$tessary" "$3" >/dev/null)
}

mkdir -p "$out"
rm -f "$out"/*.prn.gz "$out"/*.png
grep -v '^#' "$here/cases.txt" | while read -r name design kind options; do
    run=$work/$name
    mkdir -p "$run"
    cp "$top/$design" "$run/"
    if [ "$options" != "-" ]; then
        # Nine little-endian 16-bit values.
        python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('<9h', *map(int, sys.argv[1:])))" \
            $options >"$run/qx.dfl"
    fi
    file=$(basename "$design")
    print_into "$run" "$run/stream.prn" "$file"
    gzip -9n <"$run/stream.prn" >"$out/$name.prn.gz"
    pages=0
    if [ "$kind" = pages ]; then
        print_into "$run" "$run/page.png" "$file"
        while [ -f "$run/page-$((pages + 1)).png" ]; do
            pages=$((pages + 1))
            cp "$run/page-$pages.png" "$out/$name-$pages.png"
            recompress "$out/$name-$pages.png"
        done
    fi
    echo "wrote $name: $pages pages"
done
