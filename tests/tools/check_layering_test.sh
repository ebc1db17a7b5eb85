#!/usr/bin/env bash
# tools/check_layering.sh on a small tree: every forbidden include is listed
# with its file and line, and a tree without one passes.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/tools/check_layering.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{value,source/deep,interp/library}
printf '#include "platform/platform.h"\n#include "source/token.h"\n' >"$tree/value/a.h"
printf '#include "value/text.h"\n  #  include "../interp/x.h"\n' >"$tree/source/deep/b.cpp"
printf '// #include "host/x.h"\n#include <windows.h>\n#include "net/x.h"\n#include "network.h"\n' \
  >"$tree/interp/library/c.cpp"

expected='interp/library/c.cpp:3: includes net/x.h (the language core reaches the system only through platform/)
interp/library/c.cpp:2: includes windows.h (the language core reaches the system only through platform/)
value/a.h:2: includes source/token.h (value/ is the bottom layer)
source/deep/b.cpp:2: includes interp/x.h (source/ sits below interp/)'
if got=$(bash "$check" "$tree" 2>/dev/null); then
  echo "check_layering_test: a tree with forbidden includes passed" >&2
  exit 1
fi
if [ "$got" != "$expected" ]; then
  printf 'check_layering_test: wrong listing:\n%s\n' "$got" >&2
  exit 1
fi
rm "$tree/value/a.h" "$tree/source/deep/b.cpp" "$tree/interp/library/c.cpp"
bash "$check" "$tree" || { echo "check_layering_test: a clean tree failed" >&2; exit 1; }
