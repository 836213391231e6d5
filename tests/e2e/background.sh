#!/usr/bin/env bash
# The background copy without a toolkit: --help and --version print and end without starting a
# copy; without a graphical session the program says so in one line and ends with status 1.
# The waiting copy maps no Qt library, before or after a message; each message is a process of
# the Qt program, which ends when the message is answered, and ends with the copy when the
# session ends: when the X server goes, or when the session manager says the session is over.
source "$(dirname "$0")/../lib/x11.sh"
: "${SESSION_MANAGER_TOOL:?set SESSION_MANAGER_TOOL to the built session_manager}"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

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

# The X server ends with a message open: the copy and its message end with it.
wait_window "$background" "$TITLE_ERROR" 20
message=$(xdotool getwindowpid "$WINDOW")
kill_now "$XSERVER"
wait_exit "$background" 10
wait_exit "$message" 10
[[ -z $(children_of "$background" 2>/dev/null) ]] || fail "the copy left processes behind"

# The session manager ends the session with a message open: the copy ends without a word, and
# its message with it. The message is no client of the session manager's.
start_x
mkfifo "$work/commands"
"$SESSION_MANAGER_TOOL" <"$work/commands" >"$work/session.log" &
started+=($!)
exec 7>"$work/commands"
wait_for 10 "the session manager listening" grep -q '^SESSION_MANAGER=' "$work/session.log"
SESSION_MANAGER=$(sed -n 's/^SESSION_MANAGER=//p' "$work/session.log")
export SESSION_MANAGER
launch "$app" 100
background=$LAUNCHED
wait_for 10 "the copy registered with the session manager" grep -q '^registered ' "$work/session.log"
wait_window "$background" "$TITLE_ERROR" 20
message=$(xdotool getwindowpid "$WINDOW")
[[ $(grep -c '^registered ' "$work/session.log") -eq 1 ]] ||
    fail "the message registered with the session manager as a client of its own"
echo logout >&7
wait_exit "$background" 10
wait_exit "$message" 10
grep -q '^die ' "$work/session.log" || fail "the session manager did not end the session"
! grep -q '^interact-request ' "$work/session.log" || fail "the background copy asked to interact"
echo "background: ok"
