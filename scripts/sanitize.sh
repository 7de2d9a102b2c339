#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or the folder given as $1) and runs the whole test suite there.
# The whole-program tests start the tessary and qxtool of that build, so they
# run sanitized too.
#
# Every sanitized process writes its report into <build>/sanitizer-logs/
# instead of only to its standard error: a test that expects a failing exit
# status would otherwise take a sanitizer's exit for the program's own.
# The run fails when any report was written, whatever ctest said.
#
# JOBS sets the parallelism of the build and of ctest (default: all cores).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
dir=${1:-build-asan}
case "$dir" in /*) ;; *) dir="$top/$dir" ;; esac
jobs=${JOBS:-$(nproc)}

"$top/scripts/setup.sh" --tests
cmake -S "$top" -B "$dir" -G Ninja -DTESSARY_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs"

logs="$dir/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
# Some tests run the program as an unprivileged user; its reports must land
# here too.
chmod 1777 "$logs"
# halt_on_error: the first fault ends the process, so it cannot be buried
# under later ones. Leaks are looked for at every exit.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$logs/report"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/report"
export LSAN_OPTIONS="log_path=$logs/report:suppressions=$top/scripts/lsan.supp:print_suppressions=0"

status=0
(cd "$dir" && ctest --output-on-failure -j "$jobs") || status=$?

shopt -s nullglob
reports=("$logs"/*)
if [ ${#reports[@]} -gt 0 ]; then
    echo "sanitize: ${#reports[@]} sanitizer report(s) in $logs:"
    for r in "${reports[@]}"; do
        echo "=== $r"
        head -n 60 "$r"
    done
    [ "$status" -ne 0 ] || status=1
fi
if [ "$status" -eq 0 ]; then
    echo "sanitize: no sanitizer reports"
fi
exit "$status"
