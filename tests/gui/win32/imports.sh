#!/usr/bin/env bash
# skyvane.exe is one file that needs nothing but Windows: every DLL it imports is a system DLL.
set -euo pipefail
: "${SKYVANE_EXE:?set SKYVANE_EXE}" "${OBJDUMP:?set OBJDUMP to the objdump of mingw-w64}"
system=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll "
imports=$("$OBJDUMP" -p "$SKYVANE_EXE" | awk '/DLL Name:/ { print tolower($3) }')
[[ -n $imports ]] || { echo "FAIL: no import table read from $SKYVANE_EXE"; exit 1; }
for dll in $imports; do
    [[ $system == *" $dll "* ]] || { echo "FAIL: skyvane.exe imports $dll, which Windows does not bring"; exit 1; }
done
echo "imports: only system DLLs:" $imports
