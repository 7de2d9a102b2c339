#!/usr/bin/env bash
# Fails when an include in src/ points up the layers. Each folder may include
# its own headers and those of the floors below it, never a floor above or a
# folder on its own floor:
#   0 platform
#   1 platform/backend, platform/ondemand, state
#   2 frontend
#   3 prettify, tokens
#   4 construct
#   5 output, export
#   6 shell
#   7 tools and main.cpp
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}

floor_of() {
    case $1 in
    platform) echo 0 ;;
    platform/backend | platform/ondemand | state) echo 1 ;;
    frontend) echo 2 ;;
    prettify | tokens) echo 3 ;;
    construct) echo 4 ;;
    output | export) echo 5 ;;
    shell) echo 6 ;;
    tools | .) echo 7 ;;
    *) echo "" ;;
    esac
}

bad=0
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
        to_folder=${target%/*}
        [ "$to_folder" = "$folder" ] && continue
        to=$(floor_of "$to_folder")
        if [ -z "$to" ] || [ "$to" -ge "$from" ]; then
            echo "$file includes $target: $folder (floor $from) may not include ${to_folder} (floor ${to:-unknown})"
            bad=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -name '*.cpp' -o -name '*.h' | sort)
[ "$bad" -eq 0 ] && echo "layers: every include points down"
exit "$bad"
