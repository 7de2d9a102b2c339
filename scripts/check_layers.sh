#!/usr/bin/env bash
# Fails when an include in src/ points up the layers. Each folder may include
# its own headers and those of the floors below it, never a floor above or a
# folder on its own floor. The ground floor is the virtual PC and what it
# stands on; above it, the program logic:
#   0 platform/host     the Linux host: paths, careful writing, handles
#   1 platform/dos      DOS files and names, the scratch directory
#   2 platform/pages    picture and page formats
#   3 platform/pc       the PC's devices, program start and end
#   4 platform/backend, platform/pdf, state
#   5 platform/window, frontend
#   6 prettify, tokens, import
#   7 construct
#   8 output, export
#   9 shell
#  10 tools and main.cpp
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}

floor_of() {
    case $1 in
    platform/host) echo 0 ;;
    platform/dos) echo 1 ;;
    platform/pages) echo 2 ;;
    platform/pc) echo 3 ;;
    platform/backend | platform/pdf | state) echo 4 ;;
    platform/window | frontend) echo 5 ;;
    prettify | tokens | import) echo 6 ;;
    construct) echo 7 ;;
    output | export) echo 8 ;;
    shell) echo 9 ;;
    tools | .) echo 10 ;;
    *) echo "" ;;
    esac
}

bad=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
    folder=$(dirname "${file#"$src"/}")
    from=$(floor_of "$folder")
    if [ -z "$from" ]; then
        echo "$file: folder $folder has no floor in the layer check"
        bad=1
        continue
    fi
    while IFS= read -r line; do
        target=${line#*\"}
        target=${target%\"*}
        [ "${target%/*}" = "$target" ] && continue
        echo "${file#"$src"/} $target" >>"$edges"
        to_folder=${target%/*}
        [ "$to_folder" = "$folder" ] && continue
        to=$(floor_of "$to_folder")
        if [ -z "$to" ] || [ "$to" -ge "$from" ]; then
            echo "$file includes $target: $folder (floor $from) may not include ${to_folder} (floor ${to:-unknown})"
            bad=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -name '*.cpp' -o -name '*.h' | sort)
# Two files of the ground floor that include each other's headers (a.cpp
# includes b.h, b.cpp includes a.h) are one unit in two halves: neither can
# be understood, built or tested without the other, even on one floor.
grep '^platform/' "$edges" | while read -r from to; do
    echo "${from%.*} ${to%.*}"
done | awk '$1 != $2' | sort -u >"$edges.units"
while read -r a b; do
    if [[ "$a" < "$b" ]] && grep -qx "$b $a" "$edges.units"; then
        echo "$a and $b include each other"
        bad=1
    fi
done <"$edges.units"
rm -f "$edges.units"
[ "$bad" -eq 0 ] && echo "layers: every include points down, and no two files include each other"
exit "$bad"
