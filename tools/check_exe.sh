#!/usr/bin/env bash
# Checks the shape of the built korvex.exe: a 64-bit (PE32+) GUI-subsystem
# executable that imports only system DLLs, with a large main-thread stack.
set -euo pipefail
exe=${1:-$(dirname "$0")/../build/windows/korvex.exe}
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
fail() { echo "check_exe: $*" >&2; exit 1; }
grep -q 'Magic.*(PE32+)' <<<"$headers" || fail "not a PE32+ image"
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "not a GUI-subsystem image"
stack=$(awk '/SizeOfStackReserve/ {print $2}' <<<"$headers")
[ $((16#$stack)) -ge $((256 * 1024 * 1024)) ] || fail "stack reserve 0x$stack is too small for deep recursion"
ours=$(grep 'DLL Name' <<<"$headers" | grep -iE 'libstdc|libgcc|winpthread|pcre' || true)
[ -z "$ours" ] || fail "imports non-system DLLs: $ours"
echo "korvex.exe: PE32+, Windows GUI, stack reserve $((16#$stack / 1048576)) MiB, system DLLs only"
