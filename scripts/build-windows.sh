#!/usr/bin/env bash
# Cross-builds skyvane.exe for 64-bit Windows with mingw-w64 and packs the two downloads:
# dist/skyvane-1.0-setup.exe, a per-user installer made with NSIS, and
# dist/skyvane-1.0-windows.zip for those who want no installer; both hold skyvane.exe, the
# README for Windows users and the licences.
#   bash scripts/build-windows.sh
# The same sources give the same bytes: file times and the linker's time stamp come from
# SOURCE_DATE_EPOCH, or else from the last commit. SKYVANE_WINDOWS_BUILD and SKYVANE_DIST name
# other folders for the build and the downloads.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v zip >/dev/null ||
    ! command -v makensis >/dev/null; then
    bash scripts/install-deps.sh
fi

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH

build=$(realpath -m "${SKYVANE_WINDOWS_BUILD:-build-windows-release}")
dist=$(realpath -m "${SKYVANE_DIST:-dist}")
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DSKYVANE_BUILD_TESTS=OFF -DSKYVANE_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target skyvane

name=skyvane-1.0
stage=$build/zip/$name
rm -rf "$build/zip"
mkdir -p "$stage" "$dist"
x86_64-w64-mingw32-strip -o "$stage/skyvane.exe" "$build/src/gui/win32/skyvane.exe"

# Notepad of old wants CR LF.
crlf() { sed 's/\r$//; s/$/\r/' "$@"; }
crlf packaging/windows/README.txt >"$stage/README.txt"
if [[ -f LICENSE ]]; then
    crlf LICENSE >"$stage/LICENSE.txt"
else
    echo "build-windows: no LICENSE at the root of the repository" >&2
    exit 1
fi
# skyvane.exe holds the mingw-w64 run time (winpthreads and the CRT start-up code), whose
# licence asks that its notice travel with it; GCC's libstdc++ and libgcc come under the GCC
# Runtime Library Exception, which asks nothing.
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright >"$stage/LICENSE-mingw-w64.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$stage" "$stage"/*

rm -f "$dist/$name-windows.zip"
(cd "$build/zip" && TZ=UTC zip -q -r -X "$dist/$name-windows.zip" "$name")

rm -f "$dist/$name-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DSTAGE="$stage" -DOUTFILE="$dist/$name-setup.exe" \
    packaging/windows/skyvane.nsi
[[ -s $dist/$name-setup.exe ]] || { echo "build-windows: makensis made no installer" >&2; exit 1; }

echo "$dist/$name-setup.exe: $(stat -c %s "$dist/$name-setup.exe") bytes"
echo "$dist/$name-windows.zip:"
unzip -l "$dist/$name-windows.zip"
