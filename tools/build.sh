#!/usr/bin/env bash
# Builds one of the two targets of the tree and prints nothing but errors.
#   tools/build.sh native    the core and its unit tests, ASan/UBSan (build/native)
#   tools/build.sh windows   korvex.exe and the test launcher (build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KORVEX_JOBS:-$(nproc)}
# Compiles go through ccache when it is there; paths below the tree are made
# relative, so that clones and worktrees of the tree share one cache.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
case "${1:-}" in
  native)
    [ -f "$root/build/native/build.ninja" ] ||
      cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
    ninja -C "$root/build/native" -j "$jobs" --quiet
    ;;
  windows)
    prefix=$(bash "$root/tools/build_pcre2.sh")
    [ -f "$root/build/windows/build.ninja" ] ||
      cmake -S "$root" -B "$root/build/windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/tools/mingw-toolchain.cmake" -DKORVEX_PCRE2_PREFIX="$prefix" "${launcher[@]}" >/dev/null
    ninja -C "$root/build/windows" -j "$jobs" --quiet
    ;;
  *) echo "usage: tools/build.sh native|windows" >&2; exit 2 ;;
esac
