#!/usr/bin/env bash
# Runs every benchmark and prints the figures side by side. Takes about two minutes; measures
# and prints, never fails on a figure.
#   bash bench/run.sh [BUILD-FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export SKYVANE=$build/skyvane
source "$root/tests/lib/x11.sh"
start_x

echo "== machine"
echo "$(nproc) cores, $(free -h | awk '/^Mem:/{print $2}') memory, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?'), $(uname -sr)"
echo

echo "== replacing the target"
"$build/bench/replace_bench" "$work"
echo

echo "== settings file"
"$build/bench/settings_bench"
echo

rss_kib() { awk '/^VmRSS:/{print $2}' "/proc/$1/status"; }
anon_kib() { awk '/^RssAnon:/{print $2}' "/proc/$1/status"; }
cpu_s() { awk -v tck="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15) / tck}' "/proc/$1/stat"; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/{n += $2} END {print n}'; }

echo "== the background copy over 100 minutes of its own clock (60 s, clock x100)"
app=$(new_folder background)
mkdir -p "$work/pictures" "$work/cache"
for name in dawn noon dusk; do head -c 1000000 /dev/urandom >"$work/pictures/$name.bmp"; done
printf '%s\r\n10\r\n%s\r\n%s\r\n%s\r\n' "$work/cache/fall_day1.bmp" \
    "$work/pictures/dawn.bmp" "$work/pictures/noon.bmp" "$work/pictures/dusk.bmp" >"$app/skyvane.ini"
bare=$(new_folder bare)
cp "$build/bench/bare_timer" "$bare/"
launch "$app" 100
skyvane=$LAUNCHED
(cd "$bare" && exec env LD_PRELOAD="$FAKETIME_LIB" FAKETIME='+0 x100' ./bare_timer) &
baretimer=$!
started+=("$baretimer")
sleep 2
declare -A rss0 cpu0 wake0
for pid in "$skyvane" "$baretimer"; do
    rss0[$pid]=$(rss_kib "$pid"); cpu0[$pid]=$(cpu_s "$pid"); wake0[$pid]=$(wakeups "$pid")
done
sleep 60
echo "(RSS counts the shared Qt library pages a program touches; private is its own memory)"
printf '%-12s %11s %11s %11s %7s %18s\n' program "RSS start" "RSS end" "private end" "CPU s" "wake-ups / minute"
for pid in "$skyvane" "$baretimer"; do
    name=skyvane; [[ $pid == "$baretimer" ]] && name=bare_timer
    printf '%-12s %7s KiB %7s KiB %7s KiB %7s %18s\n' "$name" "${rss0[$pid]}" "$(rss_kib "$pid")" "$(anon_kib "$pid")" \
        "$(awk -v a="${cpu0[$pid]}" -v b="$(cpu_s "$pid")" 'BEGIN{printf "%.2f", b - a}')" \
        "$(awk -v a="${wake0[$pid]}" -v b="$(wakeups "$pid")" 'BEGIN{printf "%.1f", (b - a) / 100}')"
done
[[ -f $work/cache/fall_day1.bmp ]] || echo "(note: the background copy made no update)"
kill_now "$skyvane"
kill_now "$baretimer"
echo

echo "== start to window shown (median of 11 starts, ms)"
app=$(new_folder window)
start_background "$app" # so that the next copies are settings copies
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
settings=$(for _ in $(seq 11); do (cd "$app" && "$build/bench/map_wait" 'Skyvane v1.0' ./skyvane); done | median)
baretime=$(for _ in $(seq 11); do "$build/bench/map_wait" 'Bare window' "$build/bench/bare_window"; done | median)
printf '%-14s %8s\n' skyvane "$settings" bare_window "$baretime"
awk -v a="$settings" -v b="$baretime" 'BEGIN{printf "ratio %.2f\n", a / b}'
