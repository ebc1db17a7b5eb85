#!/usr/bin/env bash
# Checks the layering of the language core: value/ needs nothing above it,
# source/ only value/, interp/ only source/ and value/; none of them reaches
# a Windows-only subsystem or <windows.h> (the system is reached through
# platform/). Lists every include that breaks this as file:line and fails.
#   tools/check_layering.sh [tree]    (default: this tree)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

subsystems='host|system|automation|interop|gui|net'
failed=0
# forbid <folder> <folders it must not include, as an ERE alternation> <why>
forbid() {
  local folder=$1 banned=$2 why=$3 hit file rest header
  [ -d "$folder" ] || return 0
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    header=$(sed -E 's/^[^"<]*["<](\.\.\/)*([^">]*)[">].*/\2/' <<<"${rest#*:}")
    echo "$file:${rest%%:*}: includes $header ($why)"
    failed=1
  done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.inc' --include='*.cpp' \
             "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\\.\\./)*($banned)[\">/]" "$folder" | sort || true)
}

core_why='the language core reaches the system only through platform/'
for folder in value source interp; do
  forbid "$folder" "$subsystems" "$core_why"
  forbid "$folder" 'windows\.h' "$core_why"
done
forbid value 'source|interp' 'value/ is the bottom layer'
forbid source 'interp' 'source/ sits below interp/'

if [ "$failed" -ne 0 ]; then
  echo "layering check failed: see the README's layout section" >&2
  exit 1
fi
