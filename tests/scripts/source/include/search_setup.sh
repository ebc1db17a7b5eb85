# The include search: the executable's Include folder, then the registry's
# folders (one empty part between them).
mkdir -p "$KORVEX_EXE_DIR/Include"
echo 'from_exe ?' > "$KORVEX_EXE_DIR/Include/search.inc"
dirs="$(winepath -w include/regA);;$(winepath -w include/regB)"
wine reg add 'HKCU\Software\Korvex v3\Korvex' /v Include /d "$dirs" /f >/dev/null 2>&1
