#!/usr/bin/env bash
# The background copy without a toolkit: --help, -h and --version print and end without
# starting a copy, an unknown option is named with status 2; without a graphical session the
# program says so in one line and ends with status 1.
# It reaches an X server that lets in only the holders of its cookie, as a display manager's
# does, with the cookie of the user's authority file, on this machine and over TCP; one that
# refuses the cookie is reported in one line with the server's own words. A
# settings file of a terabyte is reported, not read; a copy without skyvane-qt
# beside it says so. A message in a style the Qt program does not know is refused.
# The waiting copy maps no Qt library, before or after a message; each message is a process of
# the Qt program, which ends when the message is answered, and ends with the copy when the
# session ends: when the X server goes, or when the session manager says the session is over.
source "$(dirname "$0")/../lib/x11.sh"
: "${SESSION_MANAGER_TOOL:?set SESSION_MANAGER_TOOL to the built session_manager}"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The command line, before any display exists.
app=$(new_folder)
for word in --help --version; do
    out=$(cd "$app" && env -u DISPLAY -u WAYLAND_DISPLAY ./skyvane "$word") ||
        fail "skyvane $word ended with status $?"
    case $word in
    --help) [[ $out == "Usage: skyvane "* && $out == *--version* ]] || fail "--help printed: $out" ;;
    --version) [[ $out == "skyvane 1.0" ]] || fail "--version printed: $out" ;;
    esac
done
# An option of two dashes that neither program knows is named, with the way to the usage,
# and starts nothing; one of Qt's options is left to Qt.
for program in skyvane skyvane-qt; do
    status=0
    (cd "$app" && exec env -u DISPLAY -u WAYLAND_DISPLAY "./$program" --foo) >"$work/out" 2>"$work/err" || status=$?
    [[ $status -eq 2 && ! -s $work/out ]] || fail "$program --foo ended with status $status: $(cat "$work/out")"
    if [[ $(head -n 1 "$work/err") != "skyvane: unknown option '--foo'" ]] ||
        ! grep -q -- "skyvane --help" "$work/err"; then
        fail "$program --foo said: $(cat "$work/err")"
    fi
done
out=$(cd "$app" && env -u DISPLAY -u WAYLAND_DISPLAY ./skyvane -h) || fail "skyvane -h ended with status $?"
[[ $out == "Usage: skyvane "*"-h"* ]] || fail "-h printed: $out"
# No display named, or one that no server answers: status 1 and one line, and no copy.
for display in none :999; do
    status=0
    if [[ $display == none ]]; then
        (cd "$app" && exec env -u DISPLAY -u WAYLAND_DISPLAY ./skyvane) >"$work/out" 2>"$work/err" || status=$?
    else
        (cd "$app" && exec env -u WAYLAND_DISPLAY DISPLAY="$display" ./skyvane) >"$work/out" 2>"$work/err" || status=$?
    fi
    [[ $status -eq 1 ]] || fail "without a display ($display) the program ended with status $status"
    [[ $(wc -l <"$work/err") -eq 1 && ! -s $work/out ]] ||
        fail "without a display ($display) the program said: $(cat "$work/out" "$work/err")"
    [[ $display != none ]] || grep -q 'needs a graphical session' "$work/err" ||
        fail "the program does not say that it needs a graphical session: $(cat "$work/err")"
done
[[ ! -e $app/skyvane.ini && -z $(ls -A "$XDG_RUNTIME_DIR") ]] ||
    fail "a copy started without a display or for --help: $(ls -A "$app" "$XDG_RUNTIME_DIR")"

# A message in a style the message process cannot show is refused in one line, never shown
# with buttons that would give an answer to a question nobody asked.
status=0
printf '4 5 2\nTitleHi' | (cd "$app" && exec env -u DISPLAY -u WAYLAND_DISPLAY ./skyvane-qt --message) \
    >"$work/out" 2>"$work/err" || status=$?
if [[ $status -ne 1 || $(wc -l <"$work/err") -ne 1 ]] || ! grep -q 'style 4 is not one' "$work/err"; then
    fail "a message of style 4 ended with status $status: $(cat "$work/out" "$work/err")"
fi

# other_x NAME ARGUMENTS...: an X server of this test's besides the one of start_x; sets
# OTHER_DISPLAY to its number and OTHER_X to its PID.
other_x() {
    local name=$1
    shift
    Xvfb -displayfd 3 -noreset -screen 0 640x480x24 "$@" 3>"$work/$name.display" >/dev/null 2>&1 &
    OTHER_X=$!
    started+=("$OTHER_X")
    wait_for 10 "the X server $name" test -s "$work/$name.display"
    OTHER_DISPLAY=$(cat "$work/$name.display")
    track_server "$OTHER_X" "/tmp/.X11-unix/X$OTHER_DISPLAY"
}
# runs_until_the_server_ends FOLDER DISPLAY SERVER-PID: a background copy of FOLDER on DISPLAY
# runs, connected through libxcb, until that server ends, and then ends too.
runs_until_the_server_ends() {
    local folder=$1 display=$2 server=$3 copy
    launch "$folder" "" env DISPLAY="$display" ./skyvane
    copy=$LAUNCHED
    wait_registered "$copy"
    stays_running "$copy" "the copy on $display"
    grep -q libxcb "/proc/$copy/maps" || fail "the copy on $display connected without libxcb"
    ends_x "$server"
    wait_exit "$copy" 10
}
# ends_x PID: ends an X server as a session's end does, letting it take its socket away.
ends_x() {
    stop_server "$1"
}
stays_running() {
    sleep 1
    alive "$1" || fail "$2 ended"
}
# authority FILE NUMBER COOKIE [any]: an authority file of one MIT-MAGIC-COOKIE-1 (hex) for
# display NUMBER on this machine, or on any address.
authority() {
    python3 - "$1" "$2" "$3" "${4:-}" <<'EOF'
import socket, struct, sys
path, number, cookie, anywhere = sys.argv[1:5]
counted = lambda b: struct.pack(">H", len(b)) + b
family, address = (65535, b"") if anywhere else (256, socket.gethostname().encode())
with open(path, "wb") as out:
    out.write(struct.pack(">H", family) + counted(address) + counted(number.encode())
              + counted(b"MIT-MAGIC-COOKIE-1") + counted(bytes.fromhex(cookie)))
EOF
}
cookie=$(mcookie)
authority "$work/server.auth" 0 "$cookie"
other_x with-cookie -nolisten tcp -auth "$work/server.auth"
authority "$work/user.auth" "$OTHER_DISPLAY" "$cookie"
authority "$work/wrong.auth" "$OTHER_DISPLAY" "$(mcookie)"
status=0
(cd "$app" && exec env XAUTHORITY="$work/wrong.auth" DISPLAY=":$OTHER_DISPLAY" ./skyvane) 2>"$work/err" || status=$?
if [[ $status -ne 1 || $(wc -l <"$work/err") -ne 1 ]] ||
    ! grep -q "refused the connection: .*MIT-MAGIC-COOKIE-1" "$work/err"; then
    fail "a copy without the server's cookie ended with status $status: $(cat "$work/err")"
fi
export XAUTHORITY=$work/user.auth
runs_until_the_server_ends "$app" ":$OTHER_DISPLAY" "$OTHER_X"
# Over TCP, which lets in only the holders of its cookie too.
other_x over-tcp -listen tcp -auth "$work/server.auth"
authority "$work/user.auth" "$OTHER_DISPLAY" "$cookie" any
runs_until_the_server_ends "$app" "127.0.0.1:$OTHER_DISPLAY" "$OTHER_X"
unset XAUTHORITY

start_x
qt_mapped() { grep -q 'libQt6' "/proc/$1/maps"; }
# The processes that PID started, one a line.
children_of() { ps -o pid= --ppid "$1" | tr -d ' '; }

# An empty target and an interval of one minute: a message at every minute, 0.6 s apart.
printf '\r\n1\r\n' >"$app/skyvane.ini"
launch "$app" 100
background=$LAUNCHED
wait_registered "$background"
qt_mapped "$background" && fail "the waiting background copy maps Qt"
for round in 1 2; do
    wait_window "$background" "$TITLE_ERROR" 20
    message=$(xdotool getwindowpid "$WINDOW")
    [[ $message != "$background" && $(readlink "/proc/$message/exe") == */skyvane-qt ]] ||
        fail "the message is not shown by a process of skyvane-qt: $(readlink "/proc/$message/exe")"
    qt_mapped "$background" && fail "the background copy maps Qt while its message is shown"
    keys "$WINDOW" Return
    wait_exit "$message" 5
    alive "$background" || fail "the background copy ended with its message $round"
    qt_mapped "$background" && fail "the background copy maps Qt after its message $round"
done

# A copy killed with its message open takes the message with it.
wait_window "$background" "$TITLE_ERROR" 20
message=$(xdotool getwindowpid "$WINDOW")
kill_now "$background"
wait_exit "$message" 10
launch "$app" 100
background=$LAUNCHED

# A settings file of a terabyte (sparse): the copy reads none of it, says at its due update that
# the file is too large, and goes on.
huge_app=$(new_folder huge)
truncate -s 1T "$huge_app/skyvane.ini"
launch "$huge_app" 100
huge=$LAUNCHED
expect_message "$huge" "Skyvane error" "is too large to read" 30
alive "$huge" || fail "the copy ended with a settings file of a terabyte"
held=$(awk '/^VmHWM:/ {print $2}' "/proc/$huge/status")
((held < 16 * 1024)) || fail "the copy held $held KiB with a settings file of a terabyte"
kill_now "$huge"

# Without skyvane-qt beside it, a copy that would show the settings window says why in one line
# and ends with status 1; the background copy beside it goes on.
alone=$work/alone
mkdir "$alone"
cp "$SKYVANE" "$alone/skyvane"
start_background "$alone"
status=0
(cd "$alone" && exec ./skyvane) 2>"$work/err" || status=$?
if [[ $status -ne 1 || $(wc -l <"$work/err") -ne 1 ]] || ! grep -q 'skyvane-qt' "$work/err"; then
    fail "a settings copy without skyvane-qt ended with status $status: $(cat "$work/err")"
fi
stays_running "$BACKGROUND" "the background copy beside it"
kill_now "$BACKGROUND"

# The X server ends with a message open: the copy and its message end with it.
wait_window "$background" "$TITLE_ERROR" 20
message=$(xdotool getwindowpid "$WINDOW")
ends_x "$XSERVER"
wait_exit "$background" 10
wait_exit "$message" 10
[[ -z $(children_of "$background" 2>/dev/null) ]] || fail "the copy left processes behind"

# The session manager ends the session with a message open: the copy ends without a word, and
# its message with it. The message is no client of the session manager's.
start_x
start_session_manager
launch "$app" 100
background=$LAUNCHED
wait_for 10 "the copy registered with the session manager" grep -q '^registered ' "$SESSION_LOG"
wait_window "$background" "$TITLE_ERROR" 20
message=$(xdotool getwindowpid "$WINDOW")
[[ $(grep -c '^registered ' "$SESSION_LOG") -eq 1 ]] ||
    fail "the message registered with the session manager as a client of its own"
session_command logout
wait_exit "$background" 10
wait_exit "$message" 10
grep -q '^die ' "$SESSION_LOG" || fail "the session manager did not end the session"
! grep -q '^interact-request ' "$SESSION_LOG" || fail "the background copy asked to interact"
echo "background: ok"
