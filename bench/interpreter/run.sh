#!/usr/bin/env bash
# Interpreter benchmarks: every program here exists twice, as <name>.kvx and
# <name>.py doing the same work. Both print the milliseconds their work took
# (start-up excluded); this runs each under korvex.exe (Wine) and python3, one
# after the other, and prints the two times side by side with their ratio.
#   bench/interpreter/run.sh [name...]    KORVEX_EXE=... picks another exe
# Times come from one run on a shared machine: compare ratios, not figures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=${KORVEX_EXE:-$root/build/windows/korvex.exe}
if [ -z "${KORVEX_EXE:-}" ]; then
  bash "$root/tools/setup.sh"
  bash "$root/tools/build.sh" windows
fi
. "$root/tools/wine_env.sh"
wine_env_start
trap wine_env_stop EXIT

names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd "$here" && ls *.kvx | sed 's/\.kvx$//'))
printf '%-16s %12s %12s %8s\n' program korvex_ms python_ms ratio
for name in "${names[@]}"; do
  korvex_ms=$(wine "$exe" /ErrorStdOut /Korvex3ExecuteScript "$(wine_path "$here/$name.kvx")" </dev/null | tr -d '\r')
  python_ms=$(python3 "$here/$name.py")
  awk -v n="$name" -v k="$korvex_ms" -v p="$python_ms" \
    'BEGIN { printf "%-16s %12s %12s %8s\n", n, k, p, (k ~ /^[0-9]+$/ && p > 0) ? sprintf("%.1f", k / p) : "?" }'
done
