#!/usr/bin/env bash
# Builds PCRE2 for the Windows build from Debian's newest pcre2 source package:
# static 8-bit and 16-bit libraries with Unicode and JIT, into a cache folder
# outside the clone. Prints the install prefix. A second run reuses the cache.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${KORVEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvex}
versions=$(apt-cache showsrc pcre2 | awk '/^Version:/ {print $2}' | sort -V -r)
[ -n "$versions" ] || { echo "build_pcre2: no pcre2 source package known to apt (run tools/setup.sh)" >&2; exit 1; }
for v in $versions; do
  if [ -f "$cache/pcre2-mingw-$v/.complete" ]; then echo "$cache/pcre2-mingw-$v"; exit 0; fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The newest version listed is not always on the mirror yet: take the newest that downloads.
version=
for v in $versions; do
  if apt-get source -qq -o APT::Sandbox::User=root --only-source "pcre2=$v" >/dev/null 2>&1; then version=$v; break; fi
  rm -rf ./*
done
[ -n "$version" ] || { echo "build_pcre2: no pcre2 source package could be downloaded" >&2; exit 1; }
prefix="$cache/pcre2-mingw-$version"
(
  src=$(find . -maxdepth 1 -type d -name 'pcre2-*' | head -n 1)
  cmake -S "$src" -B build -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_SUPPORT_JIT=ON \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF >/dev/null
  cmake --build build -j "$(nproc)" >/dev/null
  cmake --install build >/dev/null
)
echo "$version" > "$prefix/.complete"
echo "$prefix"
