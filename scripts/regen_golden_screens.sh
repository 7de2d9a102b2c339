#!/bin/sh
# Writes the golden screens of tests/golden/screens/ anew with the programs of
# a build: scripts/regen_golden_screens.sh [BUILD_DIR]   (default: build)
# Each file is one screen a user meets (its text, then its attributes), as
# the whole-program test GoldenScreens compares it. Run this only after an
# intended change to a screen; the diff it leaves (git diff tests/golden) is
# the change to review before committing it.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
tests=$(cd "$build" && pwd)/tests/test_e2e
[ -x "$tests" ] || { echo "regen_golden_screens: no $tests; build first" >&2; exit 2; }
TESSARY_WRITE_GOLDEN=1 "$tests" --gtest_filter='EveryScreen/GoldenScreens.*' --gtest_brief=1
git -C "$top" status --short -- tests/golden/screens
