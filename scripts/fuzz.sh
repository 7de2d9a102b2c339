#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# each for a while with a corpus of its own, or replays the inputs kept for
# each once.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]
#   scripts/fuzz.sh --replay [TARGET ...]
#
# SECONDS is the time for each target (default 60); without TARGETs every
# target of fuzz/CMakeLists.txt runs.
# --replay runs each target once over every input kept in
# tests/fuzz_inputs/<target>/, sanitized as when fuzzing; CI does this. Any
# fault, leak included, fails the script.
# JOBS targets run at once (default 2); BUILD_JOBS compile at once (default 8).
# The corpora grow in build-fuzz/corpus/<target>/, seeded
# from the inputs kept in tests/fuzz_inputs/<target>/ and, for the targets
# that read designs, from examples/*.qx.
# An input that ends a target with a fault is left in
# build-fuzz/artifacts/<target>/; keep it in tests/fuzz_inputs/<target>/ so
# that the normal test run replays it. The script fails when any target
# found something.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$top/build-fuzz}
replay=0
if [ "${1:-}" = --replay ]; then
    replay=1
    shift
    seconds=0
else
    seconds=${1:-60}
    shift || true
fi
targets=("$@")
# The targets as the fuzz project names them, so that a new one is one name there.
if [ ${#targets[@]} -eq 0 ]; then
    read -r -a targets < <(sed -n 's/^set(targets \(.*\))$/\1/p' "$top/fuzz/CMakeLists.txt")
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets named in fuzz/CMakeLists.txt" >&2; exit 2; }
jobs=${JOBS:-2}

case "$seconds" in
    ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS] [TARGET ...] | --replay [TARGET ...]" >&2; exit 2 ;;
esac

cc=${FUZZ_CC:-clang-14}
cxx=${FUZZ_CXX:-clang++-14}
command -v "$cxx" >/dev/null || { echo "fuzz: $cxx is needed (scripts/setup.sh installs it)" >&2; exit 2; }
cmake -S "$top/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "${BUILD_JOBS:-8}"

# Leaks are looked for at every exit, but not those of the libraries that
# the normal sanitized run forgives too.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Each kept input once through its target; the inputs that failed are named.
replay_kept() {
    local name f status=0 count=0
    shopt -s nullglob
    for name in "${targets[@]}"; do
        [ -x "$build/fuzz_$name" ] || { echo "fuzz: no target $name" >&2; exit 2; }
        local kept=("$top/tests/fuzz_inputs/$name"/*)
        if [ ${#kept[@]} -eq 0 ]; then
            echo "fuzz: $name has no kept inputs in tests/fuzz_inputs/$name/"
            continue
        fi
        for f in "${kept[@]}"; do
            count=$((count + 1))
            if ! "$build/fuzz_$name" -timeout=30 -rss_limit_mb=2048 "$f" >"$build/replay-$name.log" 2>&1; then
                echo "fuzz: $name fails on ${f#"$top"/}:"
                tail -n 40 "$build/replay-$name.log"
                status=1
            fi
        done
    done
    [ "$status" -ne 0 ] || echo "fuzz: $count kept inputs replayed cleanly through ${#targets[@]} targets"
    return "$status"
}

if [ "$replay" -eq 1 ]; then
    replay_kept
    exit
fi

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
