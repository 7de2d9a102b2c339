#!/usr/bin/env bash
# Sets up, builds and starts Tessary on the bundled examples.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
cd "$top/examples"
exec "$top/build/tessary" "$@"
