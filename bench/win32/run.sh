#!/usr/bin/env bash
# The Windows background copy beside a bare Win32 program with one SetTimer, under the same
# Wine: resident and private memory at 5 s and after 100 minutes of 4 MiB updates, and the size
# of the stripped skyvane.exe. Minutes are the 0.6 s ticks of the test build whose only
# difference is the tick, so 100 of them take a minute; three pairs run side by side and the
# medians are printed. Measures and prints; never fails on a figure.
#   bash bench/win32/run.sh [BUILD-FOLDER]     (default: build-windows-bench, made if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-windows-bench}
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DSKYVANE_BENCH=ON -DSKYVANE_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target skyvane skyvane_fast_tick win32_bare_timer >/dev/null
build=$(cd "$build" && pwd)

export SKYVANE=$build/src/gui/win32/skyvane.exe
source "$root/tests/lib/x11.sh"
source "$root/tests/lib/wine.sh"
prefix=$work/prefix
trap 'WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; cleanup' EXIT
wine_make_template "$build/wine/prefix"
cp -a "$build/wine/prefix" "$prefix"
start_x
wine_up "$prefix"

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0 ? a / b : 0)}'; }
# kib PID FIELD: a field of /proc/PID/status in KiB (VmRSS: resident; RssAnon: private).
kib() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }

winpath() { local p=${1//\//\\}; echo "Z:$p"; }
mkdir -p "$work/pictures"
head -c $((4 * 1024 * 1024)) /dev/urandom >"$work/pictures/panorama.bmp"
skies=() bares=()
for run in 1 2 3; do
    folder=$work/sky$run
    mkdir -p "$folder/cache"
    cp "$build/src/gui/win32/skyvane_fast_tick.exe" "$folder/skyvane.exe"
    printf '%s\r\n1\r\n%s\r\n' "$(winpath "$folder/cache/fall_day1.bmp")" \
        "$(winpath "$work/pictures/panorama.bmp")" >"$folder/skyvane.ini"
    (cd "$folder" && exec wine ./skyvane.exe) </dev/null >/dev/null 2>&1 &
    skies+=($!)
    started+=($!)
    (exec wine "$build/bench/win32/win32_bare_timer.exe") </dev/null >/dev/null 2>&1 &
    bares+=($!)
    started+=($!)
done
sleep 5
declare -A at5
for i in 0 1 2; do
    at5[sky.rss.$i]=$(kib "${skies[$i]}" VmRSS) at5[sky.private.$i]=$(kib "${skies[$i]}" RssAnon)
    at5[bare.rss.$i]=$(kib "${bares[$i]}" VmRSS) at5[bare.private.$i]=$(kib "${bares[$i]}" RssAnon)
done
# 100 ticks of 0.6 s from the start, one update each.
sleep 56
updated=0
for run in 1 2 3; do
    cmp -s "$work/sky$run/cache/fall_day1.bmp" "$work/pictures/panorama.bmp" && updated=$((updated + 1))
done
pick() { # WHO FIELD WHEN
    local i
    for i in 0 1 2; do
        if [[ $3 == 5 ]]; then
            echo "${at5[$1.$2.$i]}"
        else
            local pids=("${skies[@]}")
            [[ $1 == bare ]] && pids=("${bares[@]}")
            kib "${pids[$i]}" "$([[ $2 == rss ]] && echo VmRSS || echo RssAnon)"
        fi
    done | median
}
echo "== Windows background copy under $(wine --version 2>/dev/null), median of 3 (KiB)"
printf '%-34s %10s %10s %8s\n' "" skyvane.exe "bare timer" ratio
for when in 5 100; do
    for field in rss private; do
        sky=$(pick sky "$field" "$when") bare=$(pick bare "$field" "$when")
        label="$([[ $field == rss ]] && echo resident || echo private) at $([[ $when == 5 ]] && echo '5 s' || echo '100 minutes')"
        printf '%-34s %10s %10s %8s\n' "$label" "$sky" "$bare" "$(ratio "$sky" "$bare")"
    done
done
echo "growth over 100 minutes: $(( $(pick sky rss 100) - $(pick sky rss 5) )) KiB resident"
echo "($updated of 3 targets a copy of the 4 MiB panorama)"
stripped=$work/skyvane-stripped.exe
x86_64-w64-mingw32-strip -o "$stripped" "$build/src/gui/win32/skyvane.exe"
echo "skyvane.exe stripped: $(stat -c %s "$stripped") bytes"
