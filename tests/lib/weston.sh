# shellcheck shell=bash
# Sourced by the tests that run under weston: the compositor runs on its X11 backend inside the
# test's own Xvfb, so that xdotool's pointer reaches it, and its debug stream tells where each
# window is. Qt draws the title bar itself there, as on every compositor without server-side
# decorations.
source "$(dirname "${BASH_SOURCE[0]}")/x11.sh"

# Starts Xvfb and weston in it, and points Qt at weston; sets WESTON_RUNTIME.
start_weston() {
    command -v weston >/dev/null || skip "weston is not installed"
    command -v weston-debug >/dev/null || skip "weston-debug is not installed"
    ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
        skip "Qt's Wayland platform (qt6-wayland) is not installed"
    start_x
    WESTON_RUNTIME=$work/weston
    mkdir -m 700 "$WESTON_RUNTIME"
    # The output's top-left corner is the X screen's, so that a point of the output is the same
    # point of the X screen; a strip below it is left for the pointer to leave weston's window.
    # No panel: its launcher would take a stray click, and the whole output is the desktop's.
    printf '[shell]\npanel-position=none\n' >"$work/weston.ini"
    XDG_RUNTIME_DIR=$WESTON_RUNTIME weston --config="$work/weston.ini" --debug \
        --backend=x11-backend.so --width=1280 \
        --height=1000 --socket=wayland-0 --idle-time=0 >"$work/weston.log" 2>&1 &
    started+=($!)
    wait_for 10 "weston listening" test -S "$WESTON_RUNTIME/wayland-0"
    wait_for 10 "weston's window" eval 'xwininfo -root -tree | grep -q "\"Weston Compositor"'
    export WAYLAND_DISPLAY=$WESTON_RUNTIME/wayland-0 QT_QPA_PLATFORM=wayland
}

# The scene graph: every view with its role, process, title and position.
weston_scene() {
    XDG_RUNTIME_DIR=$WESTON_RUNTIME WAYLAND_DISPLAY=wayland-0 timeout 5 weston-debug scene-graph 2>/dev/null || true
}

# weston_frame PID TITLE: prints "X0 Y0 X1 Y1", the window's frame (Qt's title bar included), or
# nothing when weston shows no such window.
weston_frame() {
    weston_scene | awk -v pid="$1" -v title="$2" '
        /^\t*View / { match_ = index($0, "PID " pid ",") && index($0, "window \x27" title "\x27 of") }
        match_ && /position: \(/ {
            gsub(/[^0-9]+/, " ")
            split($0, n, " ")
            print n[1], n[2], n[3], n[4]
            exit
        }'
}

weston_has_window() { [[ -n $(weston_frame "$1" "$2") ]]; }

# weston_wait_window PID TITLE [SECONDS]
weston_wait_window() {
    wait_for "${3:-10}" "a window '$2' of process $1 under weston" weston_has_window "$1" "$2"
}

# click_title_button PID TITLE close|maximize|minimize|title: clicks that button of the title
# bar Qt draws (Qt 6.4's default decoration: 24 px tall, the buttons at the right end, 22 px
# apart), or the title bar itself, which gives the window the keyboard.
click_title_button() {
    local frame x0 y0 x1 y1 offset attempt
    for attempt in $(seq 20); do
        frame=$(weston_frame "$1" "$2")
        [[ $frame =~ ^[0-9]+\ [0-9]+\ [0-9]+\ [0-9]+$ ]] && break
        sleep 0.1
    done
    [[ $frame =~ ^[0-9]+\ [0-9]+\ [0-9]+\ [0-9]+$ ]] || fail "no window '$2' of process $1 under weston"
    read -r x0 y0 x1 y1 <<<"$frame"
    case $3 in
    close) offset=18 ;;
    maximize) offset=40 ;;
    minimize) offset=64 ;;
    title) offset=$(((x1 - x0) / 2)) ;;
    *) fail "click_title_button: no button $3" ;;
    esac
    # From outside weston's window: weston follows the pointer from the moment it enters, and
    # one that was already inside when weston started counts as being at 0,0.
    xdotool mousemove --sync 640 1012
    xdotool mousemove --sync $((x1 - offset)) $((y0 + 14))
    sleep 0.1
    xdotool click 1
}

# weston_keys KEYS...: keys to the window weston has focused (click a window first).
weston_keys() {
    sleep 0.2
    xdotool key --clearmodifiers "$@"
}

# weston_opens PID TITLE KEYS...: presses KEYS until a window TITLE of PID shows; a key that
# arrives while weston still hands over the keyboard is pressed again.
weston_opens() {
    local pid=$1 title=$2 attempt
    shift 2
    for attempt in 1 2 3; do
        weston_keys "$@"
        for _ in $(seq 30); do
            weston_has_window "$pid" "$title" && return 0
            sleep 0.1
        done
    done
    fail "no window '$title' of process $pid under weston after $* was pressed three times"
}
