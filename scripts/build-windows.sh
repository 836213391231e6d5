#!/usr/bin/env bash
# Cross-builds skyvane.exe for 64-bit Windows with mingw-w64 and packs the download:
# dist/skyvane-1.0-windows.zip with skyvane.exe, the README's Windows section and the licences.
#   bash scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v zip >/dev/null ||
    bash scripts/install-deps.sh

build=build-windows-release
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DSKYVANE_BUILD_TESTS=OFF -DSKYVANE_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target skyvane

name=skyvane-1.0
stage=$build/zip/$name
rm -rf "$build/zip"
mkdir -p "$stage" dist
x86_64-w64-mingw32-strip -o "$stage/skyvane.exe" "$build/src/gui/win32/skyvane.exe"

# Windows' Notepad of old wants CR LF.
crlf() { sed 's/$/\r/' "$@"; }
# The README's Windows section, up to the next section of the same level.
awk '/^## Windows$/ { on = 1 } on && /^## / && !/^## Windows$/ { exit } on' README.md |
    crlf >"$stage/README.txt"
[[ -s $stage/README.txt ]] || { echo "README.md has no '## Windows' section" >&2; exit 1; }
if [[ -f LICENSE ]]; then
    crlf LICENSE >"$stage/LICENSE.txt"
else
    echo "warning: no LICENSE at the root of the repository; the zip goes without it" >&2
fi
# skyvane.exe holds the mingw-w64 run time (winpthreads and the CRT start-up code), whose
# licence asks that its notice travel with it; GCC's libstdc++ and libgcc come under the GCC
# Runtime Library Exception, which asks nothing.
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright >"$stage/LICENSE-mingw-w64.txt"

rm -f "dist/$name-windows.zip"
(cd "$build/zip" && zip -q -r -X "../../dist/$name-windows.zip" "$name")
echo "dist/$name-windows.zip:"
unzip -l "dist/$name-windows.zip"
