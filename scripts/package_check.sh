#!/usr/bin/env bash
# Builds the Debian package of this checkout twice, in two fresh folders of
# different names, and fails unless
#   - lintian --pedantic finds no error and no warning in it,
#   - neither build wrote its folder, or the source folder, into a program,
#   - the two builds made the same bytes: the packages, all they hold (the
#     programs and modules stripped) and the debugging data beside them.
# The builds use Debian's hardening flags (dpkg-buildflags), as a package
# build does. Arguments go to cmake when it configures both builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd -P)
cd "$top"
first=build-package
second=build-package-copy
jobs=${TESSARY_PACKAGE_JOBS:-8}

for tool in lintian dpkg-buildflags dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null || { echo "package_check: $tool is missing (./scripts/setup.sh --tests)" >&2; exit 1; }
done

# CMake reads no CPPFLAGS: the preprocessor's (the fortified C library) go
# with the compilers'.
cppflags=$(dpkg-buildflags --get CPPFLAGS)
export CFLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)"
export CXXFLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)"
export LDFLAGS=$(dpkg-buildflags --get LDFLAGS)

build() {
  local dir=$1
  shift
  rm -rf "$dir"
  echo "package_check: building the package in $dir"
  if ! { cmake -S . -B "$dir" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF "$@" &&
         cmake --build "$dir" -j "$jobs" &&
         (cd "$dir" && cpack -G DEB); } >"$top/$dir.log" 2>&1; then
    tail -40 "$top/$dir.log" >&2
    echo "package_check: the build in $dir failed (all of it is in $dir.log)" >&2
    exit 1
  fi
  mv "$top/$dir.log" "$dir/package_check.log"
}

status=0
fail() { echo "package_check: $*" >&2; status=1; }

build "$first" "$@"
build "$second" "$@"
deb=$(ls "$first"/tessary_*.deb)
deb_name=$(basename "$deb")

echo "package_check: lintian --pedantic $deb"
lintian_out=$(lintian --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -n "$lintian_out" ] && echo "$lintian_out"
if grep -q '^[EW]: ' <<<"$lintian_out"; then
  fail "lintian reports errors or warnings"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for dir in "$first" "$second"; do
  dpkg-deb -R "$dir/$deb_name" "$scratch/$dir"
done

# No folder of either build, nor the source folder (both builds lie inside
# it), in a program, its debugging data or any other file of the package.
for dir in "$first" "$second"; do
  found=$(cd "$scratch/$dir" && grep -rlF -- "$top" . | sed 's|^\./||' || true)
  [ -n "$found" ] && fail "$top is written into $dir's package: $(echo $found)"
  found=$(grep -rlF -- "$top" "$dir/tessary-debug" || true)
  [ -n "$found" ] && fail "$top is written into the debugging data: $(echo $found)"
done

# The same bytes from both builds: the programs and modules with all their
# files around them, and their debugging data.
diff -r "$scratch/$first" "$scratch/$second" >/dev/null ||
  fail "the two packages hold different files: $(cd "$scratch" && diff -rq "$first" "$second" | tr '\n' ' ')"
diff -r "$first/tessary-debug" "$second/tessary-debug" >/dev/null ||
  fail "the two builds' debugging data differ: $(diff -rq "$first/tessary-debug" "$second/tessary-debug" | tr '\n' ' ')"
cmp -s "$first/$deb_name" "$second/$deb_name" || fail "the two $deb_name differ"

if [ "$status" -eq 0 ]; then
  echo "package_check: $deb_name passes lintian, and two builds of this commit are the same bytes"
fi
exit "$status"
