#!/usr/bin/env bash
# Runs a script on the native language core, built without sanitizers
# (build/bench, Release), for profiles:  tools/core_run.sh script.kvx [arguments...]
#   valgrind --tool=callgrind build/bench/korvex_core_run script.kvx
#   perf record -g build/bench/korvex_core_run script.kvx
# Only the core's built-ins are there; the exit code is the script's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: tools/core_run.sh script.kvx [arguments...]" >&2; exit 2; }
[ -f "$root/build/bench/build.ninja" ] ||
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_SANITIZE=OFF >/dev/null
ninja -C "$root/build/bench" -j "${KORVEX_JOBS:-$(nproc)}" --quiet korvex_core_run
exec "$root/build/bench/korvex_core_run" "$@"
