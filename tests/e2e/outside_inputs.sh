#!/usr/bin/env bash
# Nothing outside the background copy holds up its clock. Each row of the table below starts a
# copy, with its clock a hundred times faster and an update every minute, beside something of
# the session that lets it down: an authority file that is no file or is cut short, an X server
# that never answers, trickles, sends garbage or hangs up half-way, a session manager that
# never answers. Every copy replaces its target at every tick, 0.6 s apart, from the first
# one on, and says nothing. A connection given up leaves no thread waiting on it, and its server
# sees the copy hang up; the copies whose X server is real end with it, the one whose session
# manager is silent too.
source "$(dirname "$0")/../lib/x11.sh"
unset SESSION_MANAGER XAUTHORITY
stalling=$(dirname "$0")/stalling_server.py
start_x
open_x=$DISPLAY
open_server=$XSERVER

# An X server that lets in only the holders of its cookie, and an authority file that holds the
# cookies of other servers, then the one for it, and then a record cut short.
python3 - "$work" "$(hostname)" "$(mcookie)" <<'PY'
import struct, sys
work, host, cookie = sys.argv[1], sys.argv[2].encode(), bytes.fromhex(sys.argv[3])
counted = lambda b: struct.pack(">H", len(b)) + b
def entry(number):
    return (struct.pack(">H", 256) + counted(host) + counted(number.encode())
            + counted(b"MIT-MAGIC-COOKIE-1") + counted(cookie))
open(f"{work}/server.auth", "wb").write(entry("0"))
open(f"{work}/cookie", "wb").write(cookie)
PY
Xvfb -displayfd 3 -noreset -screen 0 640x480x24 -nolisten tcp -auth "$work/server.auth" \
    3>"$work/cookie.display" >/dev/null 2>&1 &
cookie_server=$!
started+=("$cookie_server")
wait_for 10 "the X server with a cookie" test -s "$work/cookie.display"
cookie_display=$(cat "$work/cookie.display")
track_server "$cookie_server" "/tmp/.X11-unix/X$cookie_display"
python3 - "$work" "$(hostname)" "$cookie_display" <<'PY'
import struct, sys
work, host, number = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
cookie = open(f"{work}/cookie", "rb").read()
counted = lambda b: struct.pack(">H", len(b)) + b
def entry(family, address, display, key):
    return (struct.pack(">H", family) + counted(address) + counted(display)
            + counted(b"MIT-MAGIC-COOKIE-1") + counted(key))
other = bytes(16)
whole = entry(256, host, number, cookie)
# Entries of another display and of another machine come first, each with a cookie of its own.
open(f"{work}/truncated.auth", "wb").write(
    entry(256, host, str(int(number) + 1).encode(), other)
    + entry(0, bytes([192, 0, 2, 1]), number, other) + whole + whole[:9])
PY
mkfifo "$work/fifo.auth"
truncate -s 4G "$work/huge.auth"

# stalling NAME MODE tcp-display|unix: a server of stalling_server.py; its X display or
# socket is in $work/NAME.where, what it saw in $work/NAME.log.
stalling() {
    local name=$1 mode=$2 kind=$3
    : >"$work/$name.log"
    if [[ $kind == unix ]]; then
        python3 "$stalling" "$mode" unix "$work/$name.sock" "$work/$name.log" &
        started+=($!)
        wait_for 10 "the server $name" test -S "$work/$name.sock"
        echo "local/$(hostname):$work/$name.sock" >"$work/$name.where"
    else
        python3 "$stalling" "$mode" tcp-display "$work/$name.number" "$work/$name.log" &
        started+=($!)
        wait_for 10 "the server $name" test -s "$work/$name.number"
        echo "127.0.0.1:$(cat "$work/$name.number")" >"$work/$name.where"
    fi
}
for mode in silent trickle garbage close; do stalling "x-$mode" "$mode" tcp-display; done
stalling sm-silent silent unix

# The table: a row's name, then the environment its copy runs in.
rows=(
    "authority-dev-zero XAUTHORITY=/dev/zero DISPLAY=$open_x"
    "authority-fifo XAUTHORITY=$work/fifo.auth DISPLAY=$open_x"
    "authority-huge XAUTHORITY=$work/huge.auth DISPLAY=$open_x"
    "authority-truncated XAUTHORITY=$work/truncated.auth DISPLAY=:$cookie_display"
    "x-silent DISPLAY=$(cat "$work/x-silent.where")"
    "x-trickle DISPLAY=$(cat "$work/x-trickle.where")"
    "x-garbage DISPLAY=$(cat "$work/x-garbage.where")"
    "x-close DISPLAY=$(cat "$work/x-close.where")"
    "sm-silent SESSION_MANAGER=$(cat "$work/sm-silent.where") DISPLAY=$open_x"
)
mkdir -p "$work/pictures" "$work/cache"
head -c 100000 /dev/urandom >"$work/pictures/sky.bmp"
declare -A copy_of=()
targets=()
for row in "${rows[@]}"; do
    read -r name assignments <<<"$row"
    app=$(new_folder "$name")
    target=$work/cache/$name.bmp
    echo old >"$target"
    targets+=("$target")
    printf '%s\r\n1\r\n%s\r\n' "$target" "$work/pictures/sky.bmp" >"$app/skyvane.ini"
    # shellcheck disable=SC2086 # the row's assignments are words of their own
    launch "$app" 100 env $assignments ./skyvane 2>"$work/$name.err"
    copy_of[$name]=$LAUNCHED
done

# Every target's changes over 4.5 s from now: a line "TARGET COUNT FIRST-SECOND".
python3 - 4.5 "${targets[@]}" >"$work/changes" <<'PY'
import os, sys, time
seconds, files = float(sys.argv[1]), sys.argv[2:]
def identity(path):
    try:
        s = os.stat(path)
        return (s.st_ino, s.st_ctime_ns)
    except OSError:
        return None
start = time.monotonic()
last = {f: identity(f) for f in files}
changes = {f: [] for f in files}
while time.monotonic() - start < seconds:
    time.sleep(0.02)
    for f in files:
        now = identity(f)
        if now != last[f]:
            changes[f].append(time.monotonic() - start)
            last[f] = now
for f in files:
    print(f, len(changes[f]), "%.2f" % (changes[f][0] if changes[f] else -1))
PY
# Seven ticks in 4.5 s; a busy machine may take one late, a slow start one more.
for row in "${rows[@]}"; do
    read -r name _ <<<"$row"
    read -r _ count first < <(grep -F "/$name.bmp " "$work/changes")
    alive "${copy_of[$name]}" || fail "$name: the copy ended: $(cat "$work/$name.err")"
    ((count >= 5 && count <= 8)) ||
        fail "$name: the target changed $count times in 4.5 s, not about 7 (a tick every 0.6 s)"
    awk -v t="$first" 'BEGIN {exit !(t > 0 && t < 1.5)}' ||
        fail "$name: the first update came at ${first} s, not at the first tick (0.6 s)"
    [[ ! -s $work/$name.err ]] || fail "$name: the copy said: $(cat "$work/$name.err")"
done
# What the copy gave up on holds no thread of it, and its server has seen the copy hang up.
for row in "${rows[@]}"; do
    read -r name _ <<<"$row"
    [[ $name == sm-* ]] && continue
    threads=$(awk '/^Threads:/ {print $2}' "/proc/${copy_of[$name]}/status")
    [[ $threads -eq 1 ]] || fail "$name: the copy still runs $threads threads after its connection"
done
for name in x-silent x-trickle; do
    grep -q '^closed$' "$work/$name.log" || fail "$name: the copy never hung up on its server"
done
grep -q '^accepted$' "$work/sm-silent.log" || fail "the silent session manager was never reached"
# The copies of real X servers end with them, the one beside a silent session manager too.
stop_server "$open_server"
stop_server "$cookie_server"
for name in authority-dev-zero authority-fifo authority-huge authority-truncated sm-silent; do
    wait_exit "${copy_of[$name]}" 10
done
echo "outside_inputs: ok"
