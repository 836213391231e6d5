#!/usr/bin/env bash
# Runs every benchmark and prints the figures side by side, each beside its yardstick from the
# same run and beside its goal. The machine is shared, so each figure is taken several times
# with the yardstick in turn, each ratio is printed as the median (min) of the runs' own ratios,
# and the load average is printed with every part. Measures and prints; never fails on a
# figure. Takes about five minutes. Built with -DSKYVANE_BENCH=ON (the test command builds it).
#   bash bench/run.sh [BUILD-FOLDER]
# SKYVANE_BENCH_PARTS="replace settings background message large paint leave folder" (the default: all)
# picks parts.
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
# The disk folder of the replacement's part, too, whatever ends the run (set -e, a full disk).
disk=""
trap 'cleanup; rm -rf "$runtime"; if [[ -n $disk ]]; then rm -rf "$disk"; fi' EXIT

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
# Numbers, one a line: "median (min)".
median_min() { sort -n | awk '{a[NR] = $1} END {printf "%.2f (%.2f)", a[int((NR + 1) / 2)], a[1]}'; }
# Two columns of numbers, one pair a line: the median (min) of their ratios.
ratios() { awk '$2 > 0 {print $1 / $2}' | median_min; }
# The load averages over 1, 5 and 15 minutes lag behind; the runnable threads of the moment do
# not.
load() { awk '{split($4, now, "/"); printf "load average %s %s %s, %d runnable", $1, $2, $3, now[1]}' /proc/loadavg; }
part() { [[ " ${SKYVANE_BENCH_PARTS:-replace settings background message large paint leave folder} " == *" $1 "* ]]; }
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
    disk=""
    # The rows of a file system's table: size, then the ratios against cp, cp + mv, the floor
    # and cp + sync.
    replace_row() {
        awk -v fs="$1" -v mib="$2" '/^in / {on = index($0, "(" fs ")") > 0}
            on && $1 == mib && $2 == "MiB" {print $9, $10, "|", $11, $12, "|", $13, $14, "|", $15, $16}' "$work/replace.txt"
    }
    for fs in tmpfs ext4; do
        case $fs in
        tmpfs) wanted="<= 1.00 x cp" ;;
        ext4) wanted="<= 0.95 x cp from 16 MiB" ;;
        esac
        for mib in 16 128 512; do
            row=$(replace_row "$fs" "$mib")
            [[ -n $row ]] && goal "update of $mib MiB on $fs with its writeback, vs cp | cp + mv | floor | cp + sync" "$wanted; <= 1.0 x cp + sync" "$row"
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
# Memory of PID as /proc/PID/smaps counts it, less the mappings of libfaketime, which the
# benchmark adds to every program it speeds up and no user has: FIELD is Rss, Pss (each page
# counted once however many processes share it: a process's own pages in full, a shared one
# divided among those that map it) or Private (the pages no other process shares, USS).
memory_kib() {
    awk -v field="$2" '/^[0-9a-f]+-[0-9a-f]+ / {faking = ($6 ~ /libfaketime/)}
        !faking && index($1, field) == 1 && $1 ~ /^(Rss|Pss|Private_Clean|Private_Dirty):$/ {n += $2}
        END {print n + 0}' "/proc/$1/smaps"
}
rss_kib() { memory_kib "$1" Rss; }
pss_kib() { memory_kib "$1" Pss; }
private_kib() { memory_kib "$1" Private; }
peak_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
# Wake-ups: each time one of its threads went to sleep and was woken again, the kernel counts a
# voluntary context switch. Preemptions of a running thread (the involuntary ones) are not
# wake-ups and are left out. The README counts them the same way.
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ {n += $2} END {print n}'; }
# Seconds since the part began.
elapsed() { awk -v s="$part_start" -v n="$(date +%s.%N)" 'BEGIN {print n - s}'; }
wait_until() { while awk -v e="$(elapsed)" -v t="$1" 'BEGIN {exit !(e < t)}'; do sleep 0.1; done; }

# settings_file FILE TARGET ENTRIES [INTERVAL]: a settings file whose ENTRIES panoramas are all
# real files, made as hard links of three 4 MiB pictures, so that any drawn entry can be copied.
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
    local file=$1 target=$2 entries=$3 interval=${4:-10}
    if [[ $entries -le 3 ]]; then
        printf '%s\r\n%s\r\n%s\r\n%s\r\n%s\r\n' "$target" "$interval" "$pictures/dawn.bmp" \
            "$pictures/noon.bmp" "$pictures/dusk.bmp" >"$file"
    else
        { printf '%s\r\n%s\r\n' "$target" "$interval"
          ls "$pictures/many" | head -n "$entries" | sed "s|^|$pictures/many/|; s|\$|\r|"; } >"$file"
    fi
}
# cp_cpu_ms ROUNDS FILE...: the CPU (user and system, ms) that cp takes to copy each FILE to a
# new name, all of them together, less as many runs of cp on an empty file; one line a round.
cp_cpu_ms() {
    python3 - "$work" "$@" <<'EOF'
import os, sys
work, rounds, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
empty = os.path.join(work, "empty-for-cp")
open(empty, "w").close()
def cpu(source):
    copy = os.path.join(work, "cp-yardstick")
    pid = os.posix_spawnp("cp", ["cp", source, copy], os.environ)
    _, status, usage = os.wait4(pid, 0)
    os.unlink(copy)
    return (usage.ru_utime + usage.ru_stime) * 1000
for _ in range(rounds):
    print("%.2f" % sum(cpu(f) - cpu(empty) for f in files))
EOF
}

if part background; then
    echo "== the waiting background copy beside the floor program and a bare hidden Qt program ($(load))"
    echo "(three sets side by side, each of Skyvane with 3 entries, Skyvane with 100,000 entries,"
    echo " the floor program (a timerfd and copy_file_range of the same 4 MiB panorama every tenth"
    echo " minute), a bare hidden Qt program with one timer, and Skyvane with an interval it never"
    echo " reaches, started in turn; clock x100, so 60 s make 100 minutes; an update every 10 minutes;"
    echo " memory in KiB after the first update and after the tenth, less libfaketime's mappings;"
    echo " ratios are the median (min) of the sets' own ratios)"
    sets=()
    part_start=$(date +%s.%N)
    for set in 1 2 3; do
        declare -A pid_of=()
        kinds=(short long floor bare ticks)
        # Each set starts its programs in another order, so that none is always first.
        for i in 0 1 2 3 4; do
            kind=${kinds[$(((i + set) % 5))]}
            app=$work/background-$kind-$set
            mkdir -p "$app"
            case $kind in
            short | long | ticks)
                copy_program "$app"
                entries=3 interval=10
                [[ $kind == long ]] && entries=100000
                # A copy whose interval is never reached: what the ticks alone cost.
                [[ $kind == ticks ]] && interval=0
                settings_file "$app/skyvane.ini" "$work/cache/fall_day1-$kind-$set.bmp" "$entries" "$interval"
                launch "$app" 100 ;;
            floor)
                cp "$build/bench/floor_timer" "$app/"
                launch "$app" 100 ./floor_timer "$pictures/dawn.bmp" "$work/cache/floor-$set.bmp" 10 ;;
            bare)
                cp "$build/bench/bare_timer" "$app/"
                launch "$app" 100 ./bare_timer ;;
            esac
            pid_of[$kind]=$LAUNCHED
        done
        sets+=("${pid_of[short]} ${pid_of[long]} ${pid_of[floor]} ${pid_of[bare]} ${pid_of[ticks]}")
    done
    # Beside them, a copy of each list with its clock a thousand times faster and an update
    # every minute: a thousand updates in the same 60 s, for the growth from the first on.
    declare -A fast=()
    for kind in short long; do
        app=$work/background-fast-$kind
        mkdir -p "$app"
        copy_program "$app"
        entries=3
        [[ $kind == long ]] && entries=100000
        settings_file "$app/skyvane.ini" "$work/cache/fall_day1-fast-$kind.bmp" "$entries" 1
        launch "$app" 1000
        fast[$kind]=$LAUNCHED
    done
    long_file_kib=$(($(stat -c %s "$work/background-long-1/skyvane.ini") / 1024))
    # The first update comes at the sixth second (the tenth minute), the tenth at the sixtieth.
    declare -A figures fast_growth=()
    take() {
        local key=$1 set pid who
        for set in "${sets[@]}"; do
            read -r short long floor bare ticks <<<"$set"
            for who in short long floor bare ticks; do
                pid=${!who}
                figures[$who.rss$key]+="$(rss_kib "$pid") "
                figures[$who.pss$key]+="$(pss_kib "$pid") "
                figures[$who.private$key]+="$(private_kib "$pid") "
                figures[$who.wake$key]+="$(wakeups "$pid") "
                figures[$who.cpu$key]+="$(cpu_ms "$pid") "
            done
        done
    }
    # The least of a few readings: an update every 60 ms holds a piece of the settings file for
    # a few of them.
    waiting_rss_kib() {
        local i least=
        for i in $(seq 10); do
            now=$(rss_kib "$1")
            [[ -z $least || $now -lt $least ]] && least=$now
            sleep 0.013
        done
        echo "$least"
    }
    wait_until 2
    declare -A fast_rss=()
    for kind in short long; do fast_rss[$kind]=$(waiting_rss_kib "${fast[$kind]}"); done
    fast_first_at=$(elapsed)
    wait_until 8.5
    take 1
    first_at=$(elapsed)
    echo "after the first update at ${first_at%.*} s: $(load)"
    # The yardstick for an update's CPU, in turn with the updates: cp of what the update reads
    # and copies, every 5 s.
    : >"$work/cp-long"
    : >"$work/cp-short"
    for round in $(seq 9); do
        wait_until $((8 + 5 * round))
        cp_cpu_ms 1 "$work/background-long-1/skyvane.ini" "$pictures/dawn.bmp" >>"$work/cp-long"
        cp_cpu_ms 1 "$work/background-short-1/skyvane.ini" "$pictures/dawn.bmp" >>"$work/cp-short"
    done
    wait_until 62.5
    take 2
    fast_last_at=$(elapsed)
    fast_updates=$(awk -v a="$fast_first_at" -v b="$fast_last_at" 'BEGIN {printf "%d", (b - a) / 0.06}')
    for kind in short long; do
        alive "${fast[$kind]}" || fail "the copy with a thousand updates ($kind) ended"
        fast_growth[$kind]=$(($(waiting_rss_kib "${fast[$kind]}") - fast_rss[$kind]))
        kill_now "${fast[$kind]}"
    done
    last_at=$(elapsed)
    echo "after the tenth update at ${last_at%.*} s: $(load)"
    minutes=$(awk -v a="$first_at" -v b="$last_at" 'BEGIN {print (b - a) / 0.6}')
    updates=9 # the second to the tenth
    written=$(ls "$work/cache" | grep -cE -- '-[123]\.bmp$' || true)
    for set in "${sets[@]}"; do for pid in $set; do kill_now "$pid"; done; done
    # column KEY: a figure of every set, one a line; pairs KEY1 KEY2: two of them side by side.
    column() { tr ' ' '\n' <<<"${figures[$1]}" | grep .; }
    pairs() { paste -d ' ' <(column "$1") <(column "$2"); }
    m() { column "$1" | median; }
    # change WHO FIGURE [PER]: the second taking less the first, per PER, of each set.
    change() { pairs "$1.${2}1" "$1.${2}2" | awk -v per="${3:-1}" '{print ($2 - $1) / per}'; }
    printf '%-38s %10s %10s %10s %10s %16s %16s\n' "(medians)" "3 entries" "100,000" floor \
        "bare Qt" "3 / floor" "100,000 / floor"
    for figure in "RSS after the first update (KiB):rss1" "RSS after the tenth update (KiB):rss2" \
        "PSS after the tenth update (KiB):pss2" "private after the tenth update (KiB):private2"; do
        label=${figure%%:*} key=${figure##*:}
        printf '%-38s %10s %10s %10s %10s %16s %16s\n' "$label" "$(m "short.$key")" "$(m "long.$key")" \
            "$(m "floor.$key")" "$(m "bare.$key")" "$(pairs "short.$key" "floor.$key" | ratios)" \
            "$(pairs "long.$key" "floor.$key" | ratios)"
    done
    for who in short long floor bare ticks; do
        change "$who" rss >"$work/growth-$who"
        change "$who" wake "$minutes" >"$work/wake-$who"
        change "$who" cpu "$updates" >"$work/cpu-$who"
    done
    printf '%-38s %10s %10s %10s %10s\n' "RSS growth, first to tenth update (KiB)" \
        "$(median <"$work/growth-short")" "$(median <"$work/growth-long")" \
        "$(median <"$work/growth-floor")" "$(median <"$work/growth-bare")"
    printf '%-38s %10s %10s %10s %10s\n' "wake-ups per minute" \
        "$(median_min <"$work/wake-short")" "$(median_min <"$work/wake-long")" \
        "$(median_min <"$work/wake-floor")" "$(median_min <"$work/wake-bare")"
    echo "RSS growth over about $fast_updates updates from the first seconds on, clock x1000 (KiB): 3 entries ${fast_growth[short]}, 100,000 entries ${fast_growth[long]}"
    echo "RSS against the bare Qt program, median (min): 3 entries $(pairs short.rss2 bare.rss2 | ratios), 100,000 entries $(pairs long.rss2 bare.rss2 | ratios)"
    # CPU of an update beyond the tick: what the copy used over the nine updates and the ninety
    # minutes between them, less what the copy of the same set whose interval is never reached
    # used over the same minutes, per update.
    for who in short long; do
        paste -d ' ' "$work/cpu-$who" "$work/cpu-ticks" | awk '{print $1 - $2}' >"$work/beyond-$who"
    done
    cpu_short=$(median_min <"$work/beyond-short")
    cpu_long=$(median_min <"$work/beyond-long")
    echo "CPU ms per update beyond the tick, median (min): 3 entries $cpu_short, 100,000 entries $cpu_long (a $long_file_kib KiB settings file); the ticks of ten minutes alone $(median_min <"$work/cpu-ticks")"
    echo "cp of the settings file and the 4 MiB panorama, CPU ms, median (min) of 9 in turn with the updates: 3 entries $(median_min <"$work/cp-short"), 100,000 entries $(median_min <"$work/cp-long")"
    cpu_ratio=$(awk -v cp="$(median <"$work/cp-long")" '{print $1, cp}' "$work/beyond-long" | ratios)
    echo "($(load) at the end)"
    [[ $written -eq 9 ]] || echo "(note: $written of 9 targets were written)"
    [[ ! -e $work/cache/fall_day1-ticks-1.bmp ]] || echo "(note: the copy whose interval is never reached updated)"
    goal "background copy, PSS after 100 minutes / floor, 3 entries" "<= 2.2" \
        "$(pairs short.pss2 floor.pss2 | ratios); $(m short.pss2) vs $(m floor.pss2) KiB"
    goal "background copy, PSS after 100 minutes / floor, 100,000 entries" "<= 2.2" \
        "$(pairs long.pss2 floor.pss2 | ratios); $(m long.pss2) KiB"
    goal "background copy, RSS after 100 minutes (KiB), 3 | 100,000 entries" "<= 4096" \
        "$(column short.rss2 | median_min) | $(column long.rss2 | median_min)"
    goal "background copy, RSS growth from the first update on (KiB), 3 | 100,000" "none" \
        "$(median_min <"$work/growth-short") | $(median_min <"$work/growth-long")"
    goal "the same over about $fast_updates updates (KiB), 3 | 100,000" "none" \
        "${fast_growth[short]} | ${fast_growth[long]}"
    goal "background copy, wake-ups per minute, 3 | 100,000; floor" "one a minute" \
        "$(median <"$work/wake-short") | $(median <"$work/wake-long"); $(median <"$work/wake-floor")"
    goal "CPU per update beyond the tick, 100,000 entries / cp of the file and the panorama" "<= 1.5" \
        "$cpu_ratio; $(median <"$work/beyond-long") vs $(median <"$work/cp-long") ms"
    echo
fi

if part message; then
    echo "== a message of the background copy ($(load))"
    echo "(9 rounds, in turn: from the tick that needs it (the copy's reading of its settings file"
    echo " just before) to the message's first paint, clock x100; the message process alone, from"
    echo " its start; a bare Qt window with one label, from its start; ms)"
    app=$(new_folder message)
    printf '\r\n1\r\n' >"$app/skyvane.ini"
    printf '0 13 5\nSkyvane errorHello' >"$work/message-request"
    : >"$work/message.txt"
    for _ in $(seq 9); do
        read -r t _ < <(cd "$app" && "$build/bench/first_paint" --since-open "$app/skyvane.ini" \
            'Skyvane error' env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="+0 x100" NO_FAKE_STAT=1 ./skyvane)
        read -r p _ < <(cd "$app" && "$build/bench/first_paint" 'Skyvane error' ./skyvane-qt --message \
            <"$work/message-request")
        read -r b _ < <("$build/bench/first_paint" 'Bare window' "$build/bench/bare_window")
        [[ -n ${t:-} && -n ${p:-} && -n ${b:-} ]] || fail "a message was not painted"
        echo "$t $p $b" >>"$work/message.txt"
    done
    printf '%-48s %s\n' "from the tick to the message" "$(awk '{print $1}' "$work/message.txt" | median_min)" \
        "the message process alone" "$(awk '{print $2}' "$work/message.txt" | median_min)" \
        "a bare Qt window with one label" "$(awk '{print $3}' "$work/message.txt" | median_min)"
    goal "a message of the background copy, from its tick to its paint (ms)" "<= 150" \
        "$(awk '{print $1}' "$work/message.txt" | median_min)"

    echo "-- the copy's memory waiting, while its message is shown, and after it is closed (KiB)"
    echo "(3 rounds; an empty target and an interval of 10 minutes: the message at the sixth second)"
    printf '\r\n10\r\n' >"$app/skyvane.ini"
    printf '%-7s %22s %22s %22s\n' round "waiting RSS PSS USS" "shown RSS PSS USS" "after RSS PSS USS"
    : >"$work/after.txt"
    for round in 1 2 3; do
        launch "$app" 100
        copy=$LAUNCHED
        wait_registered "$copy"
        sleep 3
        before="$(rss_kib "$copy") $(pss_kib "$copy") $(private_kib "$copy")"
        wait_window "$copy" "$TITLE_ERROR" 20
        box=$WINDOW
        shower=$(xdotool getwindowpid "$box")
        shown="$(rss_kib "$copy") $(pss_kib "$copy") $(private_kib "$copy")"
        shower_rss=$(rss_kib "$shower")
        keys "$box" Return
        wait_exit "$shower" 5
        sleep 0.5
        after="$(rss_kib "$copy") $(pss_kib "$copy") $(private_kib "$copy")"
        kill_now "$copy"
        printf '%-7s %22s %22s %22s   (the message process: RSS %s)\n' "$round" "$before" "$shown" "$after" "$shower_rss"
        echo "$before $after" >>"$work/after.txt"
    done
    goal "background copy after a message, RSS | PSS above waiting (KiB)" "0" \
        "$(awk '{print $4 - $1}' "$work/after.txt" | median_min) | $(awk '{print $5 - $2}' "$work/after.txt" | median_min)"
    echo
fi

if part large; then
    echo "== a settings file of 200 MiB of entries ($(load))"
    app=$(new_folder large)
    python3 - "$app/skyvane.ini" "$work/cache/fall_day1-large.bmp" "$pictures" <<'EOF'
import sys
path, target, pictures = sys.argv[1:4]
names = [f"{pictures}/{n}.bmp" for n in ("dawn", "noon", "dusk")]
with open(path, "wb") as out:
    out.write(f"{target}\r\n5\r\n".encode())
    block = "".join(f"{names[i % 3]}\r\n" for i in range(30000)).encode()
    while out.tell() < 200 * 1024 * 1024:
        out.write(block)
EOF
    size_kib=$(($(stat -c %s "$app/skyvane.ini") / 1024))
    entries=$(($(wc -l <"$app/skyvane.ini") - 2))
    # The file is in the page cache, as one just saved is, for the copy and for cp alike.
    cat "$app/skyvane.ini" >/dev/null
    part_start=$(date +%s.%N)
    launch "$app" 100
    copy=$LAUNCHED
    wait_registered "$copy"
    target=$work/cache/fall_day1-large.bmp
    # An update every 5 minutes, 3 s: the figures between the first and the second, and between
    # the third and the fourth.
    wait_until 4.5
    [[ -e $target ]] || fail "no update from the large file within 4.5 s"
    cpu0=$(cpu_ms "$copy")
    wait_until 10.5
    cpu1=$(cpu_ms "$copy")
    waiting=$(rss_kib "$copy")
    peak=$(peak_kib "$copy")
    works=no
    for p in "$pictures"/{dawn,noon,dusk}.bmp; do cmp -s "$p" "$target" && works=yes; done
    alive "$copy" || fail "the background copy ended with a settings file of 200 MiB"
    kill_now "$copy"
    cp_large=$(cp_cpu_ms 3 "$app/skyvane.ini" "$pictures/dawn.bmp" | median)
    echo "$entries entries, $size_kib KiB; the target holds a panorama: $works"
    echo "RSS between updates $waiting KiB; the most it held (VmHWM) $peak KiB: $((peak - waiting)) KiB more, $(ratio $((peak - waiting)) "$size_kib") x the file"
    echo "CPU per update about $(awk -v a="$cpu0" -v b="$cpu1" 'BEGIN {printf "%.0f", (b - a) / 2}') ms (two updates in the window); cp of the file and a panorama $cp_large ms"
    goal "200 MiB settings file: the most the copy holds beyond waiting / file" "<= 1.0" \
        "$(ratio $((peak - waiting)) "$size_kib"); updates work: $works"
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
    # first_paint_rounds N: N rounds of a settings window with 3 entries, the bare window with the
    # same fourteen controls, the bare window with one label, a settings window with 100,000
    # entries, and the settings window with 3 entries started as skyvane-qt itself, without the
    # hand-over from skyvane, in turn; one line a round: "short controls label long qt" in ms,
    # then their CPU ms.
    first_paint_rounds() {
        local round
        for round in $(seq "$1"); do
            read -r s sc < <(cd "$short_app" && "$build/bench/first_paint" 'Skyvane v1.0' ./skyvane)
            read -r c cc < <("$build/bench/first_paint" 'Bare controls' "$build/bench/bare_controls")
            read -r b bc < <("$build/bench/first_paint" 'Bare window' "$build/bench/bare_window")
            read -r l lc < <(cd "$long_app" && "$build/bench/first_paint" 'Skyvane v1.0' ./skyvane)
            read -r q qc < <(cd "$short_app" && "$build/bench/first_paint" 'Skyvane v1.0' \
                ./skyvane-qt --settings-copy -1)
            [[ -n ${s:-} && -n ${c:-} && -n ${b:-} && -n ${l:-} && -n ${q:-} ]] || fail "a window was not painted"
            echo "$s $c $b $l $q $sc $cc $bc $lc $qc"
        done
    }
    first_paint_report() {
        local rounds=$1 i
        local names=("settings window, 3 entries" "the same 14 controls, no logic"
            "one label" "settings window, 100,000 entries" "3 entries, skyvane-qt itself")
        printf '%-40s %16s %16s\n' "(median (min) of $(wc -l <"$rounds") starts)" "ms" "CPU ms"
        for i in 1 2 3 4 5; do
            printf '%-40s %16s %16s\n' "${names[$((i - 1))]}" "$(awk -v c="$i" '{print $c}' "$rounds" | median_min)" \
                "$(awk -v c=$((i + 5)) '{print $c}' "$rounds" | median_min)"
        done
        echo "the hand-over from skyvane, ms beyond skyvane-qt itself, median (min): $(awk '{print $1 - $5}' "$rounds" | median_min)"
        echo "3 entries / the same controls, median (min): $(awk '{print $1, $2}' "$rounds" | ratios)"
        echo "3 entries / one label, median (min): $(awk '{print $1, $3}' "$rounds" | ratios)"
        echo "100,000 entries / 3 entries, median (min): $(awk '{print $4, $1}' "$rounds" | ratios)"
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
    goal "first paint, 3 entries / the same 14 controls" "<= 1.05" "$(awk '{print $1, $2}' "$work/paint-idle.txt" | ratios)"
    goal "first paint, 3 entries / the same 14 controls, loaded" "<= 1.05" "$(awk '{print $1, $2}' "$work/paint-loaded.txt" | ratios)"
    goal "first paint, 3 entries / one label (the old yardstick)" "" "$(awk '{print $1, $3}' "$work/paint-idle.txt" | ratios)"
    goal "first paint, the hand-over from skyvane to skyvane-qt (ms)" "" "$(awk '{print $1 - $5}' "$work/paint-idle.txt" | median_min)"
    goal "first paint, 100,000 entries / 3 entries" "<= 1.30" "$(awk '{print $4, $1}' "$work/paint-idle.txt" | ratios)"
    goal "first paint, 100,000 entries / 3 entries, loaded" "<= 1.30" "$(awk '{print $4, $1}' "$work/paint-loaded.txt" | ratios)"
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

if part folder; then
    echo "== an update from a folder of 100,000 bitmaps ($(load))"
    echo "(the pass that draws one bitmap and its copy over the target, beside ls -f of the folder"
    echo " plus cp of the drawn file, each with its writeback; ms, 15 rounds in turn)"
    for where in /dev/shm /var/tmp; do
        bench_folder=$(mktemp -d -p "$where" skyvane-bench-folder-XXXXXX)
        echo "in $where:"
        "$build/bench/folder_bench" "$bench_folder" 100000 15 | tee "$work/folder-$(basename "$where").txt"
        rm -rf "$bench_folder"
        row=$(awk 'NR == 2 {print $5, $6 "; " $3 " vs " $4 " ms"}' "$work/folder-$(basename "$where").txt")
        goal "update from a folder of 100,000 bitmaps in $where / ls -f + cp" "<= 1.5" "$row"
    done
    echo "(the waiting background copy with the folder as its one entry, beside one with 3 entries"
    echo " and the floor program; clock x100, an update every minute, memory in KiB after about"
    echo " 25 updates, the least of ten readings)"
    declare -A folder_pid=()
    for kind in short folder floor; do
        app=$work/folder-$kind
        mkdir -p "$app"
        case $kind in
        short)
            copy_program "$app"
            settings_file "$app/skyvane.ini" "$work/cache/fall_day1-folder-short.bmp" 3 1
            launch "$app" 100 ;;
        folder)
            copy_program "$app"
            printf '%s\r\n1\r\n%s\r\n' "$work/cache/fall_day1-folder.bmp" "$pictures/many" >"$app/skyvane.ini"
            launch "$app" 100 ;;
        floor)
            cp "$build/bench/floor_timer" "$app/"
            launch "$app" 100 ./floor_timer "$pictures/dawn.bmp" "$work/cache/floor-folder.bmp" 1 ;;
        esac
        folder_pid[$kind]=$LAUNCHED
    done
    sleep 15
    least_kib() {
        local i now least=
        for i in $(seq 10); do
            now=$(memory_kib "$1" "$2")
            [[ -z $least || $now -lt $least ]] && least=$now
            sleep 0.05
        done
        echo "$least"
    }
    printf '%-12s %10s %10s %10s\n' "(KiB)" "3 entries" "folder" floor
    declare -A folder_mem=()
    for field in Rss Pss Private; do
        for kind in short folder floor; do folder_mem[$kind.$field]=$(least_kib "${folder_pid[$kind]}" "$field"); done
        printf '%-12s %10s %10s %10s\n' "$field" "${folder_mem[short.$field]}" "${folder_mem[folder.$field]}" "${folder_mem[floor.$field]}"
    done
    [[ -s $work/cache/fall_day1-folder.bmp ]] || echo "(note: the copy with the folder entry wrote no target)"
    for kind in short folder floor; do kill_now "${folder_pid[$kind]}"; done
    goal "background copy with a folder of 100,000 bitmaps, PSS / floor; / 3 entries" "<= 1.5; 1.0" \
        "$(ratio "${folder_mem[folder.Pss]}" "${folder_mem[floor.Pss]}"); $(ratio "${folder_mem[folder.Pss]}" "${folder_mem[short.Pss]}")"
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
