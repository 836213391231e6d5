#!/usr/bin/env bash
# Fails when a source file includes a header of a layer it may not use, or another folder's
# internal.h. The layers and what each may include (besides itself and Qt) are those of
# src/CMakeLists.txt.
#   bash tests/layers.sh SRC-FOLDER
set -euo pipefail
src=${1:?give the src folder}
declare -A allowed=(
    [files]=""
    [settings]="files"
    [rotation]="files"
    [platform]="files"
    [ui]="files settings rotation platform"
    [app]="files settings rotation platform ui"
)
bad=0
for layer in "${!allowed[@]}"; do
    [[ -d $src/$layer ]] || continue
    while IFS=: read -r file line text; do
        used=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
        [[ $used == "$layer" ]] && continue
        if [[ $text == *'/internal.h"'* ]]; then
            echo "$file:$line: internal.h is for its own folder only: $text" >&2
            bad=1
            continue
        fi
        [[ " ${allowed[$layer]} " == *" $used "* ]] && continue
        echo "$file:$line: $layer may not include $used: $text" >&2
        bad=1
    done < <(grep -rnE '^\s*#\s*include\s+"[^/"]+/' "$src/$layer" || true)
done
for folder in "$src"/*/; do
    name=$(basename "$folder")
    [[ -v allowed[$name] ]] || { echo "$folder: a folder no layer rule names" >&2; bad=1; }
done
[[ $bad -eq 0 ]] && echo "layers: every include keeps to the rule"
exit "$bad"
