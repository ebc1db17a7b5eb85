#!/usr/bin/env bash
# Builds the benchmarks natively without sanitizers (build/bench, Release) and
# runs them:  tools/bench.sh [name...]   (names as in bench/<name>.cpp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$root/build/bench/build.ninja" ] ||
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_SANITIZE=OFF >/dev/null
ninja -C "$root/build/bench" --quiet
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd "$root/bench" && ls *.cpp | sed 's/\.cpp$//'))
for name in "${names[@]}"; do
  echo "== $name"
  "$root/build/bench/korvex_bench_$name"
done
