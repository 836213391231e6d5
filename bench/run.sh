#!/usr/bin/env bash
# Runs every benchmark and prints the figures side by side, each beside its yardstick from the
# same run and beside its goal. The machine is shared, so each figure is taken several times
# with the yardstick in turn, each ratio is printed as the median (min) of the runs' own ratios,
# and the load average is printed with every part. Measures and prints; never fails on a
# figure. Takes about five minutes. Built with -DSKYVANE_BENCH=ON (the test command builds it).
#   bash bench/run.sh [BUILD-FOLDER]
# SKYVANE_BENCH_PARTS="replace settings background paint leave" (the default: all) picks parts.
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
# Numbers, one a line: "median (min)".
median_min() { sort -n | awk '{a[NR] = $1} END {printf "%.2f (%.2f)", a[int((NR + 1) / 2)], a[1]}'; }
# Two columns of numbers, one pair a line: the median (min) of their ratios.
ratios() { awk '$2 > 0 {print $1 / $2}' | median_min; }
# The load averages over 1, 5 and 15 minutes lag behind; the runnable threads of the moment do
# not.
load() { awk '{split($4, now, "/"); printf "load average %s %s %s, %d runnable", $1, $2, $3, now[1]}' /proc/loadavg; }
part() { [[ " ${SKYVANE_BENCH_PARTS:-replace settings background paint leave} " == *" $1 "* ]]; }
# What the end of the run sums up: one line per goal, with its figure.
summary=()
goal() { summary+=("$(printf '%-64s %-26s %s' "$1" "$2" "$3")"); }

echo "== machine"
echo "$(nproc) cores, $(free -h | awk '/^Mem:/{print $2}') memory, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?'), $(uname -sr)"
echo "$(load) at the start"
echo

if part replace; then
    echo "== replacing the target, on tmpfs and on disk ($(load))"
    disk=$(mktemp -d -p /var/tmp skyvane-bench-XXXXXX)
    "$build/bench/replace_bench" /dev/shm "$disk" | tee "$work/replace.txt"
    rm -rf "$disk"
    # The rows of a file system's table: size, then the ratios against cp and against cp + mv.
    replace_row() {
        awk -v fs="$1" -v mib="$2" '/^in / {on = index($0, "(" fs ")") > 0}
            on && $1 == mib && $2 == "MiB" {print $7, $8, "|", $9, $10}' "$work/replace.txt"
    }
    for fs in tmpfs ext4; do
        case $fs in
        tmpfs) wanted="<= 1.00 x cp" ;;
        ext4) wanted="<= 0.90 x cp from 16 MiB" ;;
        esac
        for mib in 16 128 512; do
            row=$(replace_row "$fs" "$mib")
            [[ -n $row ]] && goal "update of $mib MiB on $fs, vs cp | vs cp + mv" "$wanted" "$row"
        done
    done
fi

if part settings; then
    echo "== settings file ($(load))"
    "$build/bench/settings_bench" "$work"
    echo
fi

# The time each thread of PID has run, in ms (the scheduler's own count, in ns).
cpu_ms() { cat /proc/"$1"/task/*/schedstat | awk '{n += $1} END {printf "%.1f", n / 1e6}'; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# What the process alone holds: the pages no other process shares (USS).
private_kib() { awk '/^Private_(Clean|Dirty):/ {n += $2} END {print n}' "/proc/$1/smaps_rollup"; }
# Wake-ups: each time one of its threads went to sleep and was woken again, the kernel counts a
# voluntary context switch. Preemptions of a running thread (the involuntary ones) are not
# wake-ups and are left out. The README counts them the same way.
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ {n += $2} END {print n}'; }

# settings_file FILE TARGET ENTRIES: a settings file whose ENTRIES panoramas are all real files,
# made as hard links of three 4 MiB pictures, so that any drawn entry can be copied.
pictures=$work/pictures
mkdir -p "$pictures/many" "$work/cache"
for name in dawn noon dusk; do head -c 4194304 /dev/urandom >"$pictures/$name.bmp"; done
python3 - "$pictures" 100000 <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
names = ["dawn", "noon", "dusk"]
for i in range(count):
    os.link(f"{folder}/{names[i % 3]}.bmp", f"{folder}/many/sky {i:06d}.bmp")
EOF
settings_file() {
    local file=$1 target=$2 entries=$3
    if [[ $entries -le 3 ]]; then
        printf '%s\r\n10\r\n%s\r\n%s\r\n%s\r\n' "$target" "$pictures/dawn.bmp" \
            "$pictures/noon.bmp" "$pictures/dusk.bmp" >"$file"
    else
        { printf '%s\r\n10\r\n' "$target"
          ls "$pictures/many" | head -n "$entries" | sed "s|^|$pictures/many/|; s|\$|\r|"; } >"$file"
    fi
}

if part background; then
    echo "== the background copy beside a bare hidden Qt program with one timer ($(load))"
    echo "(three sets side by side: Skyvane with 3 entries, Skyvane with 100,000 entries, the bare"
    echo " program; clock x100, so 60 s make 100 minutes; 4 MiB panoramas, an update every 10"
    echo " minutes; ratios are the median (min) of the three sets' own ratios)"
    sets=()
    for set in 1 2 3; do
        pids=()
        for kind in short long; do
            app=$(new_folder "background-$kind-$set")
            entries=3
            [[ $kind == long ]] && entries=100000
            settings_file "$app/skyvane.ini" "$work/cache/fall_day1-$kind-$set.bmp" "$entries"
            launch "$app" 100
            pids+=("$LAUNCHED")
        done
        bare=$(new_folder "bare-$set")
        cp "$build/bench/bare_timer" "$bare/"
        launch "$bare" 100 ./bare_timer
        pids+=("$LAUNCHED")
        sets+=("${pids[*]}")
    done
    long_file_kib=$(($(stat -c %s "$work/background-long-1/skyvane.ini") / 1024))
    sleep 5
    declare -A rss0 wake0 cpu0
    for set in "${sets[@]}"; do
        for pid in $set; do
            rss0[$pid]=$(rss_kib "$pid"); wake0[$pid]=$(wakeups "$pid"); cpu0[$pid]=$(cpu_ms "$pid")
        done
    done
    echo "measuring for 60 s from the 5 s mark; $(load)"
    sleep 60
    # The window holds ten updates, at the 10th, 20th ... 100th minute of the copy's clock.
    updates=10
    declare -A figures
    for set in "${sets[@]}"; do
        read -r short long bare <<<"$set"
        for who in short long bare; do
            pid=${!who}
            figures[$who.rss0]+="${rss0[$pid]} "
            figures[$who.rss1]+="$(rss_kib "$pid") "
            figures[$who.private1]+="$(private_kib "$pid") "
            figures[$who.growth]+="$(($(rss_kib "$pid") - rss0[$pid])) "
            figures[$who.wake]+="$(awk -v a="${wake0[$pid]}" -v b="$(wakeups "$pid")" 'BEGIN {printf "%.2f", (b - a) / 100}') "
            figures[$who.cpu]+="$(awk -v a="${cpu0[$pid]}" -v b="$(cpu_ms "$pid")" 'BEGIN {printf "%.1f", b - a}') "
        done
    done
    echo "$(load) at the end"
    written=$(ls "$work/cache" | wc -l)
    for set in "${sets[@]}"; do for pid in $set; do kill_now "$pid"; done; done
    # m KEY: the median of a figure over the sets; per_set KEY KEY: the sets' pairs of two figures.
    m() { tr ' ' '\n' <<<"${figures[$1]}" | grep . | median; }
    per_set() { paste -d ' ' <(tr ' ' '\n' <<<"${figures[$1]}" | grep .) <(tr ' ' '\n' <<<"${figures[$2]}" | grep .); }
    printf '%-34s %10s %10s %10s %16s %16s\n' "(medians)" "3 entries" "100,000" bare \
        "3 / bare" "100,000 / bare"
    for figure in "RSS at 5 s (KiB):rss0" "RSS after 100 minutes (KiB):rss1" \
        "private after 100 minutes (KiB):private1" "RSS growth (KiB):growth" \
        "wake-ups per minute:wake"; do
        label=${figure%%:*} key=${figure##*:}
        short_ratio=- long_ratio=-
        # A growth of none is no yardstick to divide by.
        if [[ $key != growth ]]; then
            short_ratio=$(per_set "short.$key" "bare.$key" | ratios)
            long_ratio=$(per_set "long.$key" "bare.$key" | ratios)
        fi
        printf '%-34s %10s %10s %10s %16s %16s\n' "$label" "$(m "short.$key")" "$(m "long.$key")" \
            "$(m "bare.$key")" "$short_ratio" "$long_ratio"
    done
    # Beyond the tick: what the copy does more than the bare program in the same minutes.
    beyond() { per_set "$1" "bare.$2" | awk -v n="$3" '{print ($1 - $2) / n}' | median_min; }
    wake_short=$(per_set short.wake bare.wake | awk -v u="$updates" '{print ($1 - $2) * 100 / u}' | median_min)
    wake_long=$(per_set long.wake bare.wake | awk -v u="$updates" '{print ($1 - $2) * 100 / u}' | median_min)
    cpu_short=$(beyond short.cpu cpu "$updates")
    cpu_long=$(beyond long.cpu cpu "$updates")
    echo "private above the bare program (KiB): 3 entries $(( $(m short.private1) - $(m bare.private1) )), 100,000 entries $(( $(m long.private1) - $(m bare.private1) ))"
    echo "wake-ups per update beyond the tick, median (min): 3 entries $wake_short, 100,000 entries $wake_long ($updates updates)"
    echo "CPU ms per update beyond the tick, median (min): 3 entries $cpu_short, 100,000 entries $cpu_long (a $long_file_kib KiB settings file)"
    [[ $written -eq 6 ]] || echo "(note: $written of 6 targets were written)"
    goal "background copy, RSS after updates, 100,000 entries / bare" "<= 1.05" \
        "$(per_set long.rss1 bare.rss1 | ratios)"
    goal "background copy, RSS after updates, 3 entries / bare" "about 1" \
        "$(per_set short.rss1 bare.rss1 | ratios)"
    goal "background copy, RSS growth over 100 minutes (KiB), 3 | 100,000" "none" \
        "$(m short.growth) | $(m long.growth); bare $(m bare.growth)"
    goal "background copy, wake-ups per minute / bare" "once a minute" \
        "$(per_set short.wake bare.wake | ratios); $(m short.wake) vs $(m bare.wake)"
    goal "background copy, CPU ms per update, 3 | 100,000 entries" "linear in the file" \
        "$cpu_short | $cpu_long"
    echo
fi

if part paint; then
    echo "== start to the first paint of the window"
    short_app=$(new_folder window)
    settings_file "$short_app/skyvane.ini" "$work/cache/fall_day1.bmp" 3
    start_background "$short_app" # so that the next copies are settings copies
    short_background=$BACKGROUND
    long_app=$(new_folder window-long)
    settings_file "$long_app/skyvane.ini" "$work/cache/fall_day1.bmp" 100000
    start_background "$long_app"
    long_background=$BACKGROUND
    # first_paint_rounds N: N rounds of a settings window with 3 entries, the bare window and a
    # settings window with 100,000 entries, in turn; one line "short bare long" (ms, then CPU ms)
    # a round.
    first_paint_rounds() {
        local round
        for round in $(seq "$1"); do
            read -r s sc < <(cd "$short_app" && "$build/bench/first_paint" 'Skyvane v1.0' ./skyvane)
            read -r b bc < <("$build/bench/first_paint" 'Bare window' "$build/bench/bare_window")
            read -r l lc < <(cd "$long_app" && "$build/bench/first_paint" 'Skyvane v1.0' ./skyvane)
        [[ -n ${s:-} && -n ${b:-} && -n ${l:-} ]] || fail "a window was not painted"
            echo "$s $b $l $sc $bc $lc"
        done
    }
    first_paint_report() {
        local rounds=$1
        printf '%-40s %10s %10s\n' "(median of $(wc -l <"$rounds") starts)" "ms" "CPU ms"
        printf '%-40s %10s %10s\n' "settings window, 3 entries" "$(awk '{print $1}' "$rounds" | median)" "$(awk '{print $4}' "$rounds" | median)"
        printf '%-40s %10s %10s\n' "bare window with one label" "$(awk '{print $2}' "$rounds" | median)" "$(awk '{print $5}' "$rounds" | median)"
        printf '%-40s %10s %10s\n' "settings window, 100,000 entries" "$(awk '{print $3}' "$rounds" | median)" "$(awk '{print $6}' "$rounds" | median)"
        echo "3 entries / bare, median (min): $(awk '{print $1, $2}' "$rounds" | ratios)"
        echo "100,000 entries / 3 entries, median (min): $(awk '{print $3, $1}' "$rounds" | ratios)"
    }
    echo "-- as the machine is ($(load))"
    first_paint_rounds 25 >"$work/paint-idle.txt"
    first_paint_report "$work/paint-idle.txt"
    # A loaded machine: one busy process per core beside the starts.
    busy=()
    for _ in $(seq "$(nproc)"); do
        (while :; do :; done) &
        busy+=($!)
        started+=($!)
    done
    sleep 2
    echo "-- with $(nproc) busy processes beside it ($(load))"
    first_paint_rounds 25 >"$work/paint-loaded.txt"
    for pid in "${busy[@]}"; do kill_now "$pid"; done
    first_paint_report "$work/paint-loaded.txt"
    goal "first paint, 3 entries / bare window" "<= 1.10" "$(awk '{print $1, $2}' "$work/paint-idle.txt" | ratios)"
    goal "first paint, 3 entries / bare window, loaded" "<= 1.10" "$(awk '{print $1, $2}' "$work/paint-loaded.txt" | ratios)"
    goal "first paint, 100,000 entries / 3 entries" "<= 1.30" "$(awk '{print $3, $1}' "$work/paint-idle.txt" | ratios)"
    goal "first paint, 100,000 entries / 3 entries, loaded" "<= 1.30" "$(awk '{print $3, $1}' "$work/paint-loaded.txt" | ratios)"
    kill_now "$short_background"
    kill_now "$long_background"
    echo
fi

if part leave; then
    echo "== Save and Exit beside Cancel with 100,000 entries ($(load))"
    echo "(from the key to the end of the settings copy; 11 rounds, each key in turn)"
    leave_app=$(new_folder leave)
    settings_file "$leave_app/skyvane.ini" "$work/cache/fall_day1.bmp" 100000
    start_background "$leave_app"
    leave_background=$BACKGROUND
    # leave_ms KEY: opens a settings window of the 100,000-entry copy, presses KEY and sets LEFT
    # to the milliseconds until the copy has ended. It runs in this shell, not in a command
    # substitution: a copy left running there would hold its pipe open and the run with it,
    # and a failure here must end the run and every copy it started.
    leave_ms() {
        start_settings "$leave_app"
        # Qt makes a window active a moment after it gets the focus; keys before that are lost.
        xdotool windowfocus --sync "$WINDOW"
        sleep 0.3
        local start end
        start=$(date +%s%N)
        xdotool key --clearmodifiers "$1"
        wait "$SETTINGS" 2>/dev/null || true
        end=$(date +%s%N)
        LEFT=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", (b - a) / 1e6}')
    }
    : >"$work/leave.txt"
    for _ in $(seq 11); do
        leave_ms alt+s
        saved=$LEFT
        leave_ms alt+c
        echo "$saved $LEFT" >>"$work/leave.txt"
    done
    kill_now "$leave_background"
    [[ $(grep -c . "$leave_app/skyvane.ini") -eq 100002 ]] ||
        echo "(note: the saved file does not hold the 100,000 entries)"
    save=$(awk '{print $1}' "$work/leave.txt" | median)
    cancel=$(awk '{print $2}' "$work/leave.txt" | median)
    extra=$(awk '{print $1 - $2}' "$work/leave.txt" | median_min)
    printf '%-28s %8s\n' "Save and Exit (ms)" "$save" "Cancel (ms)" "$cancel"
    echo "Save and Exit beyond Cancel, median (min) of the rounds: $extra ms"
    goal "Save and Exit beyond Cancel, 100,000 entries (ms)" "<= 20" "$extra"
    echo
fi

echo "== goals and figures ($(load) at the end)"
printf '%-64s %-26s %s\n' "what" "goal" "median (min)"
printf '%s\n' "${summary[@]}"

# The Windows program under Wine, from the test command's Windows build (bench/win32/run.sh).
windows=${SKYVANE_WINDOWS_BUILD:-$root/build-windows}
if [[ -f $windows/bench/win32/bare_timer.exe ]]; then
    bash "$root/bench/win32/run.sh" "$windows"
else
    echo "== Windows: no benchmark build in $windows (bash scripts/test.sh makes one)"
fi
