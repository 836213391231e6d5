#!/usr/bin/env bash
# Runs every benchmark and prints the figures side by side, each beside its yardstick from the
# same run, as medians with ratios. Measures and prints; never fails on a figure. Takes about
# five minutes. Built with -DSKYVANE_BENCH=ON (the test command builds it).
#   bash bench/run.sh [BUILD-FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
[[ -x $build/bench/replace_bench ]] || { echo "build with -DSKYVANE_BENCH=ON first" >&2; exit 1; }
# A desktop session has a session bus, which Qt talks to at start; so does this run.
if [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} ]] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- bash "$0" "$@"
fi
export SKYVANE=$build/skyvane
source "$root/tests/lib/x11.sh"
start_x
# The runtime folder of a login is a tmpfs.
runtime=$(mktemp -d -p /dev/shm skyvane-bench-runtime-XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
trap 'cleanup; rm -rf "$runtime"' EXIT

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

echo "== machine"
echo "$(nproc) cores, $(free -h | awk '/^Mem:/{print $2}') memory, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?'), $(uname -sr)"
echo

echo "== replacing the target, on tmpfs and on disk"
disk=$(mktemp -d -p /var/tmp skyvane-bench-XXXXXX)
"$build/bench/replace_bench" /dev/shm "$disk"
rm -rf "$disk"

echo "== settings file"
"$build/bench/settings_bench"
echo

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# What the process alone holds: the pages no other process shares (USS).
private_kib() { awk '/^Private_(Clean|Dirty):/ {n += $2} END {print n}' "/proc/$1/smaps_rollup"; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches:/ {n += $2} END {print n}'; }

echo "== the background copy beside a bare hidden Qt program with one timer"
echo "(three pairs side by side; clock x100, so 60 s make 100 minutes; 4 MiB panoramas,"
echo " an update every 10 minutes)"
mkdir -p "$work/pictures" "$work/cache"
for name in dawn noon dusk; do head -c 4194304 /dev/urandom >"$work/pictures/$name.bmp"; done
pairs=()
for pair in 1 2 3; do
    app=$(new_folder "background-$pair")
    printf '%s\r\n10\r\n%s\r\n%s\r\n%s\r\n' "$work/cache/fall_day1-$pair.bmp" \
        "$work/pictures/dawn.bmp" "$work/pictures/noon.bmp" "$work/pictures/dusk.bmp" >"$app/skyvane.ini"
    launch "$app" 100
    sky=$LAUNCHED
    bare=$(new_folder "bare-$pair")
    cp "$build/bench/bare_timer" "$bare/"
    launch "$bare" 100 ./bare_timer
    pairs+=("$sky:$LAUNCHED")
done
sleep 5
declare -A rss0 private0 wake0
for pair in "${pairs[@]}"; do
    for pid in ${pair/:/ }; do
        rss0[$pid]=$(rss_kib "$pid"); private0[$pid]=$(private_kib "$pid"); wake0[$pid]=$(wakeups "$pid")
    done
done
sleep 60
declare -A figures
for pair in "${pairs[@]}"; do
    read -r sky bare <<<"${pair/:/ }"
    for who in sky bare; do
        pid=${!who}
        figures[$who.rss0]+="${rss0[$pid]} "
        figures[$who.rss1]+="$(rss_kib "$pid") "
        figures[$who.private1]+="$(private_kib "$pid") "
        figures[$who.growth]+="$(($(rss_kib "$pid") - rss0[$pid])) "
        figures[$who.wake]+="$(awk -v a="${wake0[$pid]}" -v b="$(wakeups "$pid")" 'BEGIN {printf "%.2f", (b - a) / 100}') "
    done
done
updates=$(ls "$work/cache" | wc -l)
m() { tr ' ' '\n' <<<"${figures[$1]}" | grep . | median; }
printf '%-34s %12s %12s %8s\n' "" skyvane bare ratio
for figure in "RSS at 5 s (KiB):rss0" "RSS after 100 minutes (KiB):rss1" \
    "private after 100 minutes (KiB):private1" "RSS growth (KiB):growth" \
    "wake-ups per minute:wake"; do
    label=${figure%%:*} key=${figure##*:}
    printf '%-34s %12s %12s %8s\n' "$label" "$(m "sky.$key")" "$(m "bare.$key")" \
        "$(ratio "$(m "sky.$key")" "$(m "bare.$key")")"
done
echo "private above the bare program: $(( $(m sky.private1) - $(m bare.private1) )) KiB"
echo "wake-ups per update beyond the tick: $(awk -v s="$(m sky.wake)" -v b="$(m bare.wake)" 'BEGIN {printf "%.1f", (s - b) * 100 / 10}') (10 updates)"
[[ $updates -eq 3 ]] || echo "(note: $updates of 3 targets were written)"
for pair in "${pairs[@]}"; do for pid in ${pair/:/ }; do kill_now "$pid"; done; done
echo

echo "== start to the first paint of the window (median of 15 starts, ms)"
app=$(new_folder window)
start_background "$app" # so that the next copies are settings copies
settings=$(for _ in $(seq 15); do (cd "$app" && "$build/bench/first_paint" 'Skyvane v1.0' ./skyvane); done | median)
bare=$(for _ in $(seq 15); do "$build/bench/first_paint" 'Bare window' "$build/bench/bare_window"; done | median)
printf '%-28s %8s\n' "skyvane settings window" "$settings" "bare window with one label" "$bare"
echo "ratio $(ratio "$settings" "$bare")"
