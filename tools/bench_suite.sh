#!/usr/bin/env bash
# The benchmark suite: every program of bench/suite/ exists as <name>.kvx,
# <name>.py and <name>.lua doing the same work. This runs each under korvex.exe
# (Wine), python3 and lua5.4, checks that they print the same results and
# prints a table of their times with the ratios and their geometric means.
#   tools/bench_suite.sh [--runs N] [name...]    KORVEX_EXE=... picks another exe
# Times come from one run on a shared machine: compare ratios, not figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
[ -n "${KORVEX_EXE:-}" ] || bash "$root/tools/build.sh" windows >&2
. "$root/tools/wine_env.sh"
wine_env_start
trap wine_env_stop EXIT
python3 "$root/tools/bench_suite.py" --exe "${KORVEX_EXE:-$root/build/windows/korvex.exe}" "$@"
