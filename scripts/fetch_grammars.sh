#!/usr/bin/env bash
# Fetches the tree-sitter grammars that `qxtool import` parses C and Python
# with, from the npm registry, into third_party/grammars/ (outside git).
# Each tarball is checked against its pinned sha256 before it is unpacked;
# a grammar already unpacked at its pinned version is left alone. The
# versions are those whose parser tables (language version 14) the Debian
# tree-sitter library reads.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cache=${TESSARY_GRAMMARS:-$top/third_party/grammars}

# name version sha256 of the npm tarball
grammars=(
  "tree-sitter-c 0.23.6 88175d4425037ec0026233a44f82064a676573b1fd748fc709ae607332151243"
  "tree-sitter-python 0.23.6 aab5b860d93dbf84b37fed532f7dacc0468ede5387d0c74911d68f964287662a"
)

mkdir -p "$cache"
for line in "${grammars[@]}"; do
  read -r name version sum <<<"$line"
  dest="$cache/$name"
  if [ -f "$dest/VERSION" ] && [ "$(cat "$dest/VERSION")" = "$version $sum" ] && [ -f "$dest/src/parser.c" ]; then
    continue
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  command -v npm >/dev/null || { echo "fetch_grammars: npm is needed (apt-get install npm)" >&2; exit 2; }
  echo "fetch_grammars: $name@$version"
  (cd "$work" && npm pack --silent "$name@$version" >/dev/null)
  tarball="$work/$name-$version.tgz"
  got=$(sha256sum "$tarball" | cut -d' ' -f1)
  if [ "$got" != "$sum" ]; then
    echo "fetch_grammars: $name@$version has sha256 $got, expected $sum; not unpacked" >&2
    exit 1
  fi
  tar xzf "$tarball" -C "$work"
  rm -rf "$dest"
  mkdir -p "$dest"
  cp -r "$work/package/src" "$dest/src"
  [ -f "$work/package/LICENSE" ] && cp "$work/package/LICENSE" "$dest/"
  echo "$version $sum" >"$dest/VERSION"
  rm -rf "$work"
  trap - EXIT
done
