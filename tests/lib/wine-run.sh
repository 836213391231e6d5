#!/usr/bin/env bash
# CTest's emulator for the cross-built tests: runs a Windows program under Wine in the prefix
# of the build folder that holds it, made on first use.
#   tests/lib/wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/wine.sh"
build=$(cd "$(dirname "$1")" && pwd)
while [[ ! -f $build/CMakeCache.txt && $build != / ]]; do
    build=$(dirname "$build")
done
[[ -f $build/CMakeCache.txt ]] || { echo "wine-run.sh: $1 is in no build folder" >&2; exit 2; }
prefix=$build/wine/prefix
wine_make_template "$prefix"
wine_up "$prefix"
exec wine "$@"
