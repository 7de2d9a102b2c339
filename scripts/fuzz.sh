#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# each for a while with a corpus of its own.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]
#
# SECONDS is the time for each target (default 60); without TARGETs every
# target runs: parse prettify chart load console keyscript printer ttykeys session
# import_c import_python.
# JOBS targets run at once (default 2). The corpora grow in build-fuzz/corpus/<target>/, seeded
# from the inputs kept in tests/fuzz_inputs/<target>/ and, for the targets
# that read designs, from examples/*.qx.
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
[ ${#targets[@]} -gt 0 ] || targets=(parse prettify chart load console keyscript printer ttykeys session
                                     import_c import_python)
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

# Each target starts from the inputs kept for it in tests/fuzz_inputs/<target>/
# (which the normal test run replays), the design targets from the examples too.
seed() {
    local name=$1 dir=$2 f i=0
    mkdir -p "$dir"
    case "$name" in
        parse|prettify|load)
            cp "$top"/examples/*.qx "$dir"/ ;;
        chart)
            for f in "$top"/examples/*.qx; do
                { built_in_defaults; cat "$f"; } >"$dir/$(basename "$f").chart"
            done ;;
        import_c)
            cp "$top"/examples/code/*.c "$dir"/ ;;
        import_python)
            cp "$top"/examples/code/*.py "$dir"/ ;;
    esac
    for f in "$top/tests/fuzz_inputs/$name"/*; do
        [ -f "$f" ] && cp "$f" "$dir/kept-$((i++))-$(basename "$f")"
    done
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
