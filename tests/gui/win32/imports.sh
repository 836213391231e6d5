#!/usr/bin/env bash
# skyvane.exe is one file that needs nothing but Windows, and the waiting background copy maps
# no more of it than it uses: it imports only the system DLLs that every copy needs at start.
# The common controls, the Open dialog, the accessibility, COM and crypto libraries are loaded
# when a settings window or a screen reader first needs them, so they must not be imported.
set -euo pipefail
: "${SKYVANE_EXE:?set SKYVANE_EXE}" "${OBJDUMP:?set OBJDUMP to the objdump of mingw-w64}"
needed=" advapi32.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll "
imports=$("$OBJDUMP" -p "$SKYVANE_EXE" | awk '/DLL Name:/ { print tolower($3) }')
[[ -n $imports ]] || { echo "FAIL: no import table read from $SKYVANE_EXE"; exit 1; }
for dll in $imports; do
    [[ $needed == *" $dll "* ]] ||
        { echo "FAIL: skyvane.exe imports $dll, which the waiting copy should not load (expected only:$needed)"; exit 1; }
done
echo "imports: only the DLLs every copy needs: $(tr '\n' ' ' <<<"$imports")"
