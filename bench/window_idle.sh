#!/usr/bin/env bash
# The window backend at rest: Tessary in a window on a virtual X display
# (Xvfb), at the main menu, left alone for 10 seconds while its cursor
# blinks; prints the processor time it used in that time as a share of one
# core. The key script types Enter at the start screen and then waits, which
# is the same event wait a person's pause is.
#
#   bench/window_idle.sh [path/to/tessary]      (default: build/tessary)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tessary="${1:-$root/build/tessary}"
command -v Xvfb >/dev/null || { echo "window_idle: Xvfb is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
work="$(mktemp -d)"
xvfb_pid=""; tx_pid=""
cleanup() {
  [ -n "$tx_pid" ] && kill "$tx_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 4 -screen 0 1600x1200x24 -nolisten tcp 4>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"

cp "$root/examples/ledger.qx" "$work/"
(cd "$work" && DISPLAY="$display" TESSARY_DISPLAY=window TESSARY_PRINTER=/dev/null \
   TESSARY_KEYS=$'\n<wait:14000>e' exec "$tessary" >/dev/null 2>&1) &
tx_pid=$!
ticks() { awk '{print $14 + $15}' "/proc/$tx_pid/stat"; }
sleep 2
start=$(ticks)
sleep 10
end=$(ticks)
hz=$(getconf CLK_TCK)
awk -v a="$start" -v b="$end" -v hz="$hz" \
  'BEGIN { printf "window backend, main menu, 10 s at rest: %.2f %% of one core (%d ticks of 1/%d s)\n", (b - a) * 100 / (10 * hz), b - a, hz }'
