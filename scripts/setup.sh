#!/usr/bin/env bash
# Installs the Debian packages that building and running Tessary need, when
# missing, without the packages they merely recommend; with --tests, those
# that only the tests need as well.
set -euo pipefail
tests=false
for arg in "$@"; do
  case "$arg" in
    --tests) tests=true ;;
    *) echo "usage: setup.sh [--tests]" >&2; exit 2 ;;
  esac
done
# The compiler and build tools; ncurses, libpng, zlib, cairo with fontconfig
# (the PDF pages and exported charts) and SDL2 (the window backend); the
# font exported charts set their text in; dpkg-dev and file, with which
# cpack makes the Debian package and finds its dependencies;
# libtree-sitter-dev: qxtool import parses C and Python with tree-sitter,
# whose grammars come from the npm registry (fetch_grammars.sh, with the
# npm of the machine's Node.js: Debian's own npm package would conflict
# with it).
packages=(cmake ninja-build g++ pkg-config
          libncurses-dev libpng-dev zlib1g-dev libcairo2-dev libfontconfig-dev libsdl2-dev
          fonts-dejavu-core dpkg-dev file libtree-sitter-dev)
# GoogleTest and Google Benchmark; poppler-utils, librsvg2-bin, xmllint
# and tmux, which read the PDF pages, the SVG charts and the terminal's
# screen; xvfb, xauth
# and libxtst-dev for the tests that run a whole session in a window on a
# virtual X display, typing with the X test extension and reading the
# screen back; xsel for the window's paste tests; acl (setfacl, getfacl)
# for the tests of what a replaced file keeps in a directory with a default
# ACL; lintian for the package check; clang-14 and libclang-rt-14-dev
# (libFuzzer) for the fuzz targets, which only the tests build.
if $tests; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev
             poppler-utils librsvg2-bin libxml2-utils tmux
             xvfb xauth libx11-dev libxtst-dev
             xsel acl lintian clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
"$(dirname "$0")/fetch_grammars.sh"
