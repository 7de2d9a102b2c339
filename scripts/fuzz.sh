#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# each for a while with a corpus of its own.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]
#
# SECONDS is the time for each target (default 60); without TARGETs every
# target runs: parse prettify chart console keyscript printer ttykeys session.
# JOBS targets run at once (default 2). The corpora grow in build-fuzz/corpus/<target>/, seeded
# from examples/*.qx and from the inputs kept in tests/fuzz_inputs/<target>/.
# An input that ends a target with a fault is left in
# build-fuzz/artifacts/<target>/; keep it in tests/fuzz_inputs/<target>/ so
# that the normal test run replays it. The script fails when any target
# found something.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$top/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(parse prettify chart console keyscript printer ttykeys session)
jobs=${JOBS:-2}

case "$seconds" in
    ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS] [TARGET ...]" >&2; exit 2 ;;
esac

cc=${FUZZ_CC:-clang-14}
cxx=${FUZZ_CXX:-clang++-14}
command -v "$cxx" >/dev/null || { echo "fuzz: $cxx is needed (apt-get install clang-14)" >&2; exit 2; }
cmake -S "$top/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "$jobs"

# The defaults file of a fresh start: nine 16-bit values, low byte first.
built_in_defaults() {
    local v
    for v in 1016 792 0 0 629 182 2 0 0; do
        printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $((v >> 8)))"
    done
}

# A few inputs each target starts from, besides those kept in the tests.
seed() {
    local name=$1 dir=$2 f i=0
    mkdir -p "$dir"
    case "$name" in
        parse|prettify)
            cp "$top"/examples/*.qx "$dir"/ ;;
        chart)
            for f in "$top"/examples/*.qx; do
                { built_in_defaults; cat "$f"; } >"$dir/$(basename "$f").chart"
            done ;;
        console)
            printf '\x00\x1b[2J\x1b[5;10Hhello\x1b[7mrev\x1b[0m\x1b[s\tx\x1b[u\r\n\f' >"$dir/text"
            printf '\x02\x1b[1;1HGraphics\x1b[5;7mtext\x1b[K\b\b\n' >"$dir/cga"
            printf '\x03\x1b[12;40H\x1b[?25l\x1b[=7hherc\ttab' >"$dir/herc" ;;
        keyscript)
            printf 'abc<Enter><Esc><F1><Up><wait:250><<x\r\n<PrtSc><C-Left><nothing>' >"$dir/keys"
            printf '<wait:99999999999999999999><Tab><BS><C-U>\n\n' >"$dir/waits" ;;
        printer)
            printf '\x1b3\x18\x1bL\x05\x00\xff\x81\x81\x81\xff\n\x1bK\x02\x00\xaa\x55\n\x0c' >"$dir/bands"
            printf 'Syntax error on file a.qx line 3 .\n\tx\bY\r\x0c\x1b@\x1b2' >"$dir/text" ;;
        ttykeys)
            printf '\x1b[A\x1bOB\x1b[1;5C\x1b[5~\x1b\xfe\x19x\x7f\r\x09' >"$dir/sequences"
            printf '\xff\x02\xff\x08\xfd\x00\x00\xe9\xc3\xa9\x1b[' >"$dir/codes" ;;
        session)
            # Bytes pick keys (see fuzz_entries.cpp): select, draw, move,
            # reduce, hard copy, options, prettify, exit and keep options.
            printf '\x00\x1c\x02\x1c\x04\x22\x20\x0b\x0c\x1d\x05\x06\x20\x1c\x17\x1c\x1d\x03\x08\x09' >"$dir/journey"
            printf '\x01\x1c\x04\x1c\x1d\x00\x1c\x1d\x01\x1c\x1d\x06\x1e\x1d\x1d\x08\x09' >"$dir/mono"
            { printf '\x02'; built_in_defaults; printf '\x1c\x02\x1c\x04\x22\x0b\x1d\x06\x20\x20\x20\x20\x20\x20\x1c\x1d\x08\x09'; } >"$dir/defaults" ;;
    esac
    if [ -d "$top/tests/fuzz_inputs/$name" ]; then
        for f in "$top/tests/fuzz_inputs/$name"/*; do
            [ -f "$f" ] && cp "$f" "$dir/kept-$((i++))-$(basename "$f")"
        done
    fi
    return 0
}

max_len() {
    case "$1" in
        chart) echo 6000 ;;
        keyscript) echo 2048 ;;
        session) echo 600 ;;
        *) echo 8192 ;;
    esac
}

run_one() {
    local name=$1
    local corpus="$build/corpus/$name" seeds="$build/seeds/$name" artifacts="$build/artifacts/$name/"
    rm -rf "$seeds"
    seed "$name" "$seeds"
    mkdir -p "$corpus" "$artifacts"
    echo "fuzz: $name for ${seconds}s"
    "$build/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -max_len="$(max_len "$name")" -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus" "$seeds" >"$build/$name.log" 2>&1
}

status=0
pids=()
names=()
for name in "${targets[@]}"; do
    [ -x "$build/fuzz_$name" ] || { echo "fuzz: no target $name" >&2; exit 2; }
    run_one "$name" &
    pids+=($!)
    names+=("$name")
    if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || { echo "fuzz: ${names[0]} found a fault, see $build/${names[0]}.log"; status=1; }
        pids=("${pids[@]:1}")
        names=("${names[@]:1}")
    fi
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "fuzz: ${names[$i]} found a fault, see $build/${names[$i]}.log"; status=1; }
done

shopt -s nullglob
for name in "${targets[@]}"; do
    found=("$build/artifacts/$name"/*)
    [ ${#found[@]} -eq 0 ] || echo "fuzz: $name kept ${#found[@]} input(s) in $build/artifacts/$name/"
done
exit "$status"
