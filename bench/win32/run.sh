#!/usr/bin/env bash
# What the Windows program costs, measured under Wine: the background copy's resident memory
# beside a bare Win32 program with one hidden window and one timer (both stripped, as they would
# ship), and the size of skyvane.exe as it would ship. Measures and prints; never fails on a figure. About four minutes.
#   bash bench/win32/run.sh BUILD-WINDOWS-FOLDER   (configured with -DSKYVANE_BENCH=ON)
#   ROUNDS=N           rounds of the memory figure (3)
#   SKYVANE_WINE_CLOCK=faketime|fast-tick   skips the check of which one works
#
# Memory under Wine: each Windows process is one Linux process (wine64 running the .exe in its
# own address space; Debian's Wine starts no separate preloader), so its working set is that
# process's resident set, VmRSS in /proc/PID/status, shared pages included as a working set
# includes them. The private part (pages no other process shares) is printed beside it. What
# the copy loads beyond the bare program (comctl32, comdlg32 and what they pull in) counts
# against it, as it would on Windows; but Wine's DLLs, and the Linux libraries behind them
# (CUPS behind the print spooler, GnuTLS behind bcrypt), are not Windows' own, so these are
# Wine's figures: on Windows both would differ, and so might their ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: bash bench/win32/run.sh BUILD-WINDOWS-FOLDER}" && pwd)
exe=$build/src/gui/win32/skyvane.exe
fast_tick=$build/src/gui/win32/skyvane_fast_tick.exe
bare=$build/bench/win32/bare_timer.exe
[[ -f $exe ]] || { echo "no $exe: build the Windows program first" >&2; exit 1; }
[[ -f $bare ]] || { echo "no $bare: configure with -DSKYVANE_BENCH=ON and build" >&2; exit 1; }
rounds=${ROUNDS:-3}

export SKYVANE=$exe
source "$root/tests/lib/x11.sh"
source "$root/tests/lib/wine.sh"
FAKETIME_LIB=${FAKETIME_LIB:-/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1}

# The prefix is this run's own fresh folder, so the Wine processes whose environment names it
# are the ones this run started: the two programs, the wineserver and Wine's service processes.
# Only Wine's own programs are looked at.
prefix=$work/prefix
prefix_pids() {
    local pid
    for pid in $(pgrep -x 'wine64|wineserver64|wineserver' 2>/dev/null) $(pgrep -f '\.exe' 2>/dev/null); do
        [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == /usr/lib/wine/* ]] || continue
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" &&
            echo "$pid"
    done | sort -u
    return 0
}
# Ends them by PID: the Windows processes first, then the wineserver, so that none restarts
# another; waits until they are gone.
wine_stop() {
    local pid pids servers=() others=()
    pids=$(prefix_pids)
    for pid in $pids; do
        if [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == */wineserver* ]]; then
            servers+=("$pid")
        else
            others+=("$pid")
        fi
    done
    for pid in "${others[@]}" "${servers[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    for pid in $pids; do
        for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
    done
}
trap 'wine_stop; cleanup' EXIT

# The clock: "faketime" runs every Wine process, the wineserver included (it keeps the
# timers), with libfaketime at 100 times the real speed; "fast-tick" runs the test build whose
# tick is 0.6 s instead of a minute, and the bare program with the same tick. Either way a
# minute of the program's clock lasts 0.6 s.
clock_env=()
set_clock() {
    clock=$1 clock_env=()
    [[ $clock == faketime ]] && clock_env=(LD_PRELOAD="$FAKETIME_LIB" FAKETIME="+0 x100" NO_FAKE_STAT=1)
    return 0
}
# Starts the prefix's wineserver and service processes with the clock's environment.
server_up() {
    (env "${clock_env[@]}" bash -c 'source "$1"; wine_up "$2"' _ "$root/tests/lib/wine.sh" "$prefix")
}

# run_exe FOLDER PROGRAM [ARGUMENTS...]: starts FOLDER/PROGRAM under Wine. The exec chain
# (env, the wine script, wine64) keeps one PID, which is the Windows process: LAUNCHED.
run_exe() {
    local folder=$1
    shift
    (cd "$folder" && exec env WINEPREFIX="$prefix" "${clock_env[@]}" wine "$@") \
        </dev/null >/dev/null 2>&1 &
    LAUNCHED=$!
    started+=("$LAUNCHED")
}

winpath() { local path=${1//\//\\}; echo "Z:$path"; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
private_kib() { awk '/^Private_(Clean|Dirty):/ {n += $2} END {print n + 0}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }
# The target's identity and change time: a new value each time an update replaced or rewrote
# it (Windows' copy keeps the panorama's write time, so that alone would not show it).
target_state() { stat -c '%i %z' "$1" 2>/dev/null || echo none; }
# by_mapping COPY BARE: where the copy's resident memory goes beyond the bare program's, by
# the file mapped (a library, Windows or Linux, that one loads and the other does not) or
# anonymous memory; the largest differences in KiB.
rss_by_mapping() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / {name = ($6 == "" ? "[anonymous]" : $6)}
         /^Rss:/ {r[name] += $2} END {for (n in r) print n, r[n]}' "/proc/$1/smaps" 2>/dev/null
}
by_mapping() {
    echo "(where the last round's copy holds more than the bare program, KiB: copy, bare, mapping)"
    awk 'NR == FNR {bare[$1] = $2; next} {d = $2 - bare[$1]; if (d >= 64) print d, $2, bare[$1] + 0, $1}' \
        <(rss_by_mapping "$2") <(rss_by_mapping "$1") | sort -rn | head -n 12 |
        awk '{sub(".*/", "", $4); printf "  %+8d %8d %8d  %s\n", $1, $2, $3, $4}'
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
median_min() { sort -n | awk '{a[NR] = $1} END {printf "%.3f (%.3f)", a[int((NR + 1) / 2)], a[1]}'; }
load() { awk '{printf "load average %s %s %s", $1, $2, $3}' /proc/loadavg; }

# copy_folder NAME PROGRAM AS [INTERVAL]: a fresh folder with PROGRAM named AS and, with an
# INTERVAL, settings of three 4 MiB panoramas and a target in a folder of its own, the old
# backdrop already there. Prints the folder; the target is FOLDER/cache/fall_day1.bmp.
pictures=$work/pictures
copy_folder() {
    local folder=$work/$1
    mkdir -p "$folder/cache"
    cp "$2" "$folder/$3"
    if [[ -n ${4:-} ]]; then
        head -c 4194304 /dev/urandom >"$folder/cache/fall_day1.bmp"
        printf '%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n' "$(winpath "$folder/cache/fall_day1.bmp")" "$4" \
            "$(winpath "$pictures/dawn.bmp")" "$(winpath "$pictures/noon.bmp")" \
            "$(winpath "$pictures/dusk.bmp")" >"$folder/skyvane.ini"
    fi
    echo "$folder"
}

echo "== machine"
echo "$(nproc) cores, $(free -h | awk '/^Mem:/{print $2}') memory, $(wine --version 2>/dev/null)"
echo "$(load) at the start"
echo

wine_make_template "$build/wine/prefix"
cp -a "$build/wine/prefix" "$prefix"
start_x
mkdir -p "$pictures"
for name in dawn noon dusk; do head -c 4194304 /dev/urandom >"$pictures/$name.bmp"; done

# Which clock reaches Wine's timers: a copy with an interval of one minute under libfaketime
# must have updated its target within 20 s (over 30 of its minutes).
faketime_works() {
    [[ -f $FAKETIME_LIB ]] || return 1
    set_clock faketime
    server_up
    local probe
    probe=$(copy_folder probe "$exe" skyvane.exe 1)
    local before
    before=$(target_state "$probe/cache/fall_day1.bmp")
    run_exe "$probe" ./skyvane.exe
    local pid=$LAUNCHED
    for _ in $(seq 200); do
        if [[ $(target_state "$probe/cache/fall_day1.bmp") != "$before" ]]; then
            kill_now "$pid"
            return 0
        fi
        sleep 0.1
    done
    kill_now "$pid"
    return 1
}
case ${SKYVANE_WINE_CLOCK:-} in
faketime | fast-tick) set_clock "$SKYVANE_WINE_CLOCK" ;;
*)
    if faketime_works; then
        set_clock faketime
    else
        set_clock fast-tick
    fi
    ;;
esac
# A server started under another clock goes, with whatever the check left running.
wine_stop
if [[ $clock == fast-tick ]]; then
    [[ -f $fast_tick ]] || { echo "no $fast_tick (built with the tests), and libfaketime does not reach Wine's timers: no memory figure" >&2; clock=none; }
fi
server_up

echo "== the background copy beside a bare Win32 program with one hidden window and one timer, stripped"
case $clock in
faketime) echo "(clock: libfaketime at x100 in every Wine process, the wineserver included)" ;;
fast-tick) echo "(clock: libfaketime does not reach Wine's timers here, so the test build whose tick is"
           echo " 0.6 s stands in for skyvane.exe, and the bare program ticks every 0.6 s too)" ;;
esac
echo "(3 panoramas of 4 MiB, interval 10: ten updates in 100 minutes of the copy's clock, 60 s;"
echo " RSS and private memory in KiB; $rounds rounds, the copy as built, the copy stripped and the"
echo " bare program side by side in each; ratios to the bare program; the updates each copy made"
echo " before the figure was taken)"
# Wine reads a mingw program's image into memory whole (its sections are aligned to 512 bytes in
# the file, too little to map them), debug information included, where Windows maps the file
# and leaves untouched pages on the disk: so the stripped copy, which is what ships, is the one
# whose figure compares with a real Windows'.
program=$exe
[[ $clock == fast-tick ]] && program=$fast_tick
x86_64-w64-mingw32-strip -o "$work/stripped-program.exe" "$program"
# The yardstick is stripped too, so that it holds no debug information the copy does not.
x86_64-w64-mingw32-strip -o "$work/stripped-bare.exe" "$bare"
kinds=(built stripped bare)
row() { printf '%-9s %9s %9s %9s  %9s %9s %9s  %6s %6s  %9s %9s %9s  %7s\n' "$@"; }
row "" "at 5 s" "" "" "100 min" "" "" ratio "" private "" "" updates
row round built stripped bare built stripped bare built strip. built stripped bare built/st.
results=$work/results
elapsed() { awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN {print n - s}'; }
over() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0 ? a / b : 0)}'; }
: >"$results"
for round in $(seq "$rounds"); do
    [[ $clock != none ]] || break
    declare -A pid=() target=() state=() updates=() rss0=() rss1=() priv=()
    for kind in "${kinds[@]}"; do
        case $kind in
        built) folder=$(copy_folder "$kind-$round" "$program" skyvane.exe 10) ;;
        stripped) folder=$(copy_folder "$kind-$round" "$work/stripped-program.exe" skyvane.exe 10) ;;
        bare) folder=$(copy_folder "$kind-$round" "$work/stripped-bare.exe" bare_timer.exe) ;;
        esac
        if [[ $kind == bare ]]; then
            if [[ $clock == fast-tick ]]; then run_exe "$folder" ./bare_timer.exe 600; else run_exe "$folder" ./bare_timer.exe; fi
        else
            run_exe "$folder" ./skyvane.exe
            target[$kind]=$folder/cache/fall_day1.bmp
            state[$kind]=$(target_state "${target[$kind]}")
            updates[$kind]=0
        fi
        pid[$kind]=$LAUNCHED
    done
    start=$(date +%s.%N)
    # At 5 s, before the first update (the tenth minute, at 6 s).
    while awk -v e="$(elapsed)" 'BEGIN {exit !(e < 5)}'; do sleep 0.1; done
    for kind in "${kinds[@]}"; do rss0[$kind]=$(rss_kib "${pid[$kind]}"); done
    # Until both copies have made their tenth update (the hundredth minute), and no longer
    # than 90 s: a timer that runs late under load still gets its hundred minutes.
    while ((updates[built] < 10 || updates[stripped] < 10)) &&
        awk -v e="$(elapsed)" 'BEGIN {exit !(e < 90)}'; do
        for kind in built stripped; do
            now=$(target_state "${target[$kind]}")
            if [[ $now != "${state[$kind]}" ]]; then
                updates[$kind]=$((updates[$kind] + 1))
                state[$kind]=$now
            fi
        done
        sleep 0.1
    done
    # The update that just replaced the target has returned to the message loop by now.
    sleep 0.5
    for kind in "${kinds[@]}"; do
        alive "${pid[$kind]}" || echo "(round $round: the $kind program has ended)"
        rss1[$kind]=$(rss_kib "${pid[$kind]}")
        priv[$kind]=$(private_kib "${pid[$kind]}")
    done
    ratio_built=$(over "${rss1[built]}" "${rss1[bare]}")
    ratio_stripped=$(over "${rss1[stripped]}" "${rss1[bare]}")
    line=("${rss0[built]}" "${rss0[stripped]}" "${rss0[bare]}" "${rss1[built]}" "${rss1[stripped]}"
        "${rss1[bare]}" "$ratio_built" "$ratio_stripped" "${priv[built]}" "${priv[stripped]}"
        "${priv[bare]}")
    row "$round" "${line[@]}" "${updates[built]}/${updates[stripped]}"
    echo "${line[*]}" >>"$results"
    ((round < rounds)) || by_mapping "${pid[stripped]}" "${pid[bare]}"
    for kind in built stripped; do
        cmp -s "${target[$kind]}" "$pictures/dawn.bmp" || cmp -s "${target[$kind]}" "$pictures/noon.bmp" ||
            cmp -s "${target[$kind]}" "$pictures/dusk.bmp" || echo "(round $round: the $kind copy's target is no panorama)"
    done
    for kind in "${kinds[@]}"; do kill_now "${pid[$kind]}"; done
done
column_median() { awk -v c="$1" '{print $c}' "$results" | median; }
ratio_median() { awk -v c="$1" '{print $c}' "$results" | median_min; }
if [[ -s $results ]]; then
    medians=()
    for column in $(seq 11); do medians+=("$(column_median "$column")"); done
    row median "${medians[@]}" ""
    memory="$(ratio_median 8) median (min) of the rounds' ratios; ${medians[4]} vs ${medians[5]} KiB"
    memory_built="$(ratio_median 7); ${medians[3]} KiB"
    private="$(printf '%+d' $((medians[9] - medians[10]))) KiB private over the bare program (as built $(printf '%+d' $((medians[8] - medians[10]))) KiB)"
else
    memory="not measured" memory_built="not measured" private=""
fi
echo "$(load) at the end"
echo

echo "== skyvane.exe, stripped as it ships"
stripped=$work/skyvane-stripped.exe
x86_64-w64-mingw32-strip -o "$stripped" "$exe"
size=$(stat -c %s "$stripped")
size_text=$(awk -v b="$size" 'BEGIN {printf "%d bytes, %.2f MB (%.2f MiB)", b, b / 1e6, b / 1048576}')
echo "$size_text; unstripped $(stat -c %s "$exe") bytes"
echo

echo "== goals"
printf '%-58s %-14s %s\n' "Windows background copy after 100 minutes, RSS / bare" "<= 1.05" "$memory"
case $clock in
fast-tick) clock_text="the fast-tick build (libfaketime does not reach Wine's timers)" ;;
faketime) clock_text="skyvane.exe under libfaketime" ;;
*) clock_text="no clock" ;;
esac
printf '%-58s %-14s %s\n' "  measured on" "" "$clock_text; both programs stripped"
[[ -z $private ]] || printf '%-58s %-14s %s\n' "" "" "$private"
printf '%-58s %-14s %s\n' "  the same copy unstripped (debug information in memory)" "" "$memory_built"
printf '%-58s %-14s %s\n' "skyvane.exe stripped" "under 1.5 MB" "$size_text"
