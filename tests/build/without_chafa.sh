#!/usr/bin/env bash
# Configuring without chafa's development files (or without the glib files
# they name) must fail and say which Debian packages to install. pkg-config
# is given a directory that holds every package description of this machine
# except the hidden one, so nothing else of the build changes.
# Usage: without_chafa.sh SOURCE_DIR CMAKE
set -uo pipefail
src=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

configure_hiding() {
    local hidden=$1 pc="$work/pc-$1"
    mkdir -p "$pc"
    local search
    search=$(pkg-config --variable pc_path pkg-config)
    IFS=: read -ra dirs <<< "$search"
    for d in "${dirs[@]}"; do
        [ -d "$d" ] || continue
        for f in "$d"/*.pc; do
            [ -e "$f" ] || continue
            [ "$(basename "$f")" = "$hidden.pc" ] && continue
            [ -e "$pc/$(basename "$f")" ] || ln -s "$f" "$pc/"
        done
    done
    local out
    out=$(env -u PKG_CONFIG_PATH PKG_CONFIG_LIBDIR="$pc" \
          "$cmake" -S "$src" -B "$work/build-$hidden" -G Ninja -DBUILD_TESTING=OFF 2>&1)
    local rc=$?
    if [ $rc -eq 0 ]; then
        echo "FAIL: configuring without $hidden.pc succeeded"
        status=1
    fi
    for package in libchafa-dev libglib2.0-dev; do
        if ! grep -q -- "$package" <<< "$out"; then
            echo "FAIL: configuring without $hidden.pc does not name $package:"
            echo "$out" | tail -n 20
            status=1
        fi
    done
    [ $rc -ne 0 ] && echo "ok: without $hidden.pc the configuration stops and names both packages"
}

if ! pkg-config --exists chafa; then
    echo "chafa is not installed here: nothing to hide"
    exit 1
fi
configure_hiding chafa
configure_hiding glib-2.0
exit $status
