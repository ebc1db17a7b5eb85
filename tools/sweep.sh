#!/usr/bin/env bash
# The hostile-argument sweep of the built-ins (a tool, not a test).
#   tools/sweep.sh [--quick] [--minutes N] [--timeout S] [--jobs N] [NAME...]
#       korvex.exe under Wine (tools/sweep.py), in confined Wine prefixes of
#       its own on an X display of its own
#   tools/sweep.sh --native [--quick] [--timeout S] [NAME...]
#       the value built-ins of the native core under ASan/UBSan
#       (tests/fuzz/builtin_sweep.cpp)
# NAME selects built-ins whose name contains it. Both print every crash,
# hang and memory finding with the script that reproduces it, and a summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"

if [ "${1:-}" = "--native" ]; then
  shift
  bash "$root/tools/build.sh" native
  exec "$root/build/native/korvex_fuzz_builtin_sweep" "$@"
fi

bash "$root/tools/build.sh" windows
# Never the tester's display: focus, input and pixels of the sweep stay on its own.
unset DISPLAY
cache=${KORVEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvex}
. "$root/tools/wine_env.sh"
wine_env_start
trap wine_env_stop EXIT
# No sound drivers: nothing reaches the host's audio devices.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv=;winepulse.drv=;wineoss.drv="
mkdir -p "$WINE_ENV_TMP/sweep" "$WINE_ENV_TMP/home"
HOME="$WINE_ENV_TMP/home" python3 "$root/tools/sweep.py" \
  --prefix-template "$cache/wineprefix" \
  --home "$WINE_ENV_TMP/sweep" "$@"
