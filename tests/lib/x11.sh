# shellcheck shell=bash
# Sourced by every real-window test. Starts a private X server, gives each case its own copy of
# the program in a fresh folder, and stops everything it started when the script ends.
source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

: "${SKYVANE:?set SKYVANE to the built program}"
FAKETIME_LIB=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime.so.1$' | head -n 1 || true)

# The titles of the program's windows, as patterns for xdotool.
TITLE_SETTINGS='^Skyvane v1.0$'
TITLE_HELP='^Help$'
TITLE_ABOUT='^About Inkvane$'
TITLE_EXIT='^Exit$'
TITLE_ERROR='^Skyvane error$'

# Runs the calling script again in a mount namespace of its own, so that the file systems it
# mounts vanish with it whatever happens. Where no such namespace can be made (in a chroot, "/"
# is no mount point to make private), the script goes on here and its exit unmounts them.
# Needs root.
private_mounts() {
    [[ -n ${SKYVANE_PRIVATE_MOUNTS:-} ]] && return 0
    [[ $(id -u) -eq 0 ]] || skip "needs root to mount file systems"
    if command -v unshare >/dev/null && unshare --mount --propagation private true 2>/dev/null; then
        rm -rf "$work"
        trap - EXIT
        SKYVANE_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private -- bash "$0" "$@"
    fi
}

# mount_tmpfs FOLDER SIZE: a small file system of its own at FOLDER.
mount_tmpfs() {
    mkdir -p "$1"
    mount -t tmpfs -o "size=$2" tmpfs "$1" || fail "cannot mount a tmpfs at $1"
    mounts+=("$1")
}
# The screen at the moment of a failure, for whoever reads the log.
on_failure() {
    if [[ -n ${DISPLAY:-} ]]; then
        local w
        echo "windows on the screen (id, process, title):" >&2
        for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
            echo "  $w $(xdotool getwindowpid "$w" 2>/dev/null) $(xdotool getwindowname "$w" 2>/dev/null)" >&2
        done
        echo "focus: $(xdotool getwindowfocus getwindowname 2>/dev/null)" >&2
    fi
    if [[ -n ${DISPLAY:-} ]] && command -v import >/dev/null; then
        local shot
        shot=${TMPDIR:-/tmp}/skyvane-e2e-$(basename "$0" .sh)-$$.png
        import -window root "$shot" 2>/dev/null && echo "screen at failure: $shot" >&2
    fi
    return 0
}

# Starts Xvfb on a free display and exports DISPLAY; with SKYVANE_WM set (openbox, icewm or
# fluxbox, say), starts that window manager on it too and waits until it manages the screen.
# With SKYVANE_SCREENS=2 the display is two 1280x1024 monitors side by side, as two screens on
# one graphics card are; with SKYVANE_SCREEN=WIDTHxHEIGHT it is a screen of that size, which
# set_monitors splits as the test wants.
start_x() {
    local size=${SKYVANE_SCREEN:-1280x1024}
    [[ ${SKYVANE_SCREENS:-1} == 2 ]] && size=2560x1024
    start_xvfb "$size"
    if [[ ${SKYVANE_SCREENS:-1} == 2 ]]; then
        set_monitors 1280x1024+0+0 1280x1024+1280+0
    fi
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM
    if [[ -n ${SKYVANE_WM:-} ]]; then
        command -v "$SKYVANE_WM" >/dev/null || skip "the window manager $SKYVANE_WM is not installed"
        # Fluxbox's style would set a wallpaper through fbsetbg, which finds no program it knows
        # for that here and says so in a window that takes the focus. Fluxbox keeps the rest of
        # its configuration in the test's home at its first start.
        if [[ $SKYVANE_WM == fluxbox ]]; then
            mkdir -p "$HOME/.fluxbox"
            echo 'background: none' >"$HOME/.fluxbox/overlay"
        fi
        "$SKYVANE_WM" >"$work/wm.log" 2>&1 &
        started+=($!)
        wait_for 30 "the window manager $SKYVANE_WM running" \
            eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
    fi
}

# set_monitors WIDTHxHEIGHT+X+Y...: splits the X screen into these monitors, the first of them
# the primary one, for the programs started from now on.
set_monitors() {
    "${SET_MONITORS:?set SET_MONITORS to the built set_monitors helper}" "$@" ||
        fail "cannot split the X screen into the monitors $*"
}

# close_request WINDOW: asks the window to close, as its close box would: through the window
# manager where one runs, else with the WM_DELETE_WINDOW message a window manager would send.
close_request() {
    if [[ -n ${SKYVANE_WM:-} ]]; then
        wmctrl -i -c "$1"
    else
        "${WM_CLOSE:?set WM_CLOSE to the built wm_close helper}" "$1"
    fi
}

# Makes a folder holding a fresh copy of the program; prints its path.
new_folder() {
    local folder=$work/${1:-app}
    mkdir -p "$folder"
    copy_program "$folder"
    echo "$folder"
}

# rotation_setup OLD-BYTES PANORAMA-BYTES: a target of random bytes in $work/cache (kept also as
# $work/old.bmp), one panorama of random bytes, and a fresh copy of the program whose settings
# update that target with it every minute. Sets target, panorama and app.
rotation_setup() {
    mkdir -p "$work/cache" "$work/pictures"
    target=$work/cache/fall_day1.bmp
    panorama=$work/pictures/panorama.bmp
    head -c "$1" /dev/urandom >"$target"
    cp "$target" "$work/old.bmp"
    head -c "$2" /dev/urandom >"$panorama"
    app=$(new_folder)
    printf '%s\r\n1\r\n%s\r\n' "$target" "$panorama" >"$app/skyvane.ini"
}

# launch FOLDER [FACTOR] [PROGRAM [ARGUMENTS...]]: starts the copy in FOLDER (or PROGRAM there),
# with its clock FACTOR times faster when given (100 makes a minute 0.6 s), as its own process:
# its PID is the program's own. Sets LAUNCHED. The environment of the clock-faking runs follows
# a real login: NO_FAKE_STAT keeps fontconfig from taking its cache for stale at every start.
launch() {
    local folder=$1 factor=${2:-} program=${3:-./skyvane}
    shift $(($# < 3 ? $# : 3))
    if [[ -n $factor ]]; then
        [[ -n $FAKETIME_LIB ]] || fail "libfaketime is not installed"
        # A sanitizer build must be told that a library preloaded before its runtime is fine.
        (cd "$folder" && exec env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="+0 x$factor" NO_FAKE_STAT=1 \
            ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$program" "$@") &
    else
        (cd "$folder" && exec "$program" "$@") &
    fi
    LAUNCHED=$!
    started+=("$LAUNCHED")
}

# True once PID has registered as a running copy: every live copy holds a shared lock on the
# file copies.lock of its registry (see src/os/posix/instance_registry.h), which lslocks shows
# with the holder's PID. Waiting for that, rather than for a while, keeps the next copy from
# racing the first one for the background role on a busy machine.
registered() {
    lslocks --noheadings --raw --output PID,PATH 2>/dev/null |
        awk -v pid="$1" '$1 == pid && $2 ~ /copies\.lock$/ { found = 1 } END { exit !found }'
}

wait_registered() {
    wait_for 20 "process $1 registered as a running copy" registered "$1"
}

# start_background FOLDER: starts the hidden copy of FOLDER and waits until it holds its
# registration; sets BACKGROUND.
start_background() {
    launch "$1"
    BACKGROUND=$LAUNCHED
    wait_registered "$BACKGROUND"
}

# start_settings FOLDER: starts a copy beside a running one and waits for its settings window;
# sets SETTINGS and WINDOW.
start_settings() {
    launch "$1"
    SETTINGS=$LAUNCHED
    wait_window "$SETTINGS" "$TITLE_SETTINGS"
}

# stays_hidden PID WHO: after a moment PID still runs and shows no settings window, as the
# background copy does.
stays_hidden() {
    sleep 1.5
    alive "$1" || fail "$2 ended"
    [[ -z $(windows_of "$1" "$TITLE_SETTINGS") ]] || fail "$2 shows the settings window"
}

# True when process WINDOW-PID is PID, or a process PID started: the background copy shows each
# of its messages from a process of the Qt program of its own.
of_process() {
    [[ -n $1 ]] || return 1
    [[ $1 == "$2" || $(awk '/^PPid:/ {print $2}' "/proc/$1/status" 2>/dev/null) == "$2" ]]
}

# Visible windows of PID whose title matches the pattern; prints their ids.
windows_of() {
    local pid=$1 pattern=$2 w
    for w in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
        of_process "$(xdotool getwindowpid "$w" 2>/dev/null)" "$pid" && echo "$w"
    done
    return 0
}

# wait_window PID PATTERN [SECONDS]: waits for a visible window of PID; sets WINDOW.
wait_window() {
    local pid=$1 pattern=$2
    has_window() {
        WINDOW=$(windows_of "$pid" "$pattern" | head -n 1)
        [[ -n $WINDOW ]] && return 0
        alive "$pid" || fail "process $pid ended while a window '$pattern' was expected"
        return 1
    }
    wait_for "${3:-10}" "a window '$pattern' of process $pid" has_window
    # A window manager takes a moment to manage a new window; until it has, it ignores close
    # requests for it and may refuse it the focus.
    if [[ -n ${SKYVANE_WM:-} ]]; then
        wait_for 10 "the window manager managing window $WINDOW" \
            eval 'xprop -id "$WINDOW" WM_STATE 2>/dev/null | grep -q "window state"'
    fi
}

# wait_no_window PID PATTERN [SECONDS]: waits until PID shows no such window.
wait_no_window() {
    local pid=$1 pattern=$2
    wait_for "${3:-10}" "no window '$pattern' of process $pid" eval '[[ -z $(windows_of "$pid" "$pattern") ]]'
}

# Sends keys to a window as real input. Under a window manager the window is activated the
# way a desktop does it (_NET_ACTIVE_WINDOW), so that the manager does not move the focus
# back behind our back; without one the focus is set directly.
# Qt makes a window active a moment after it gets the focus; keys before that reach no window.
keys() {
    local w=$1
    shift
    if [[ $(xdotool getwindowfocus 2>/dev/null) != "$w" ]]; then
        if [[ -n ${SKYVANE_WM:-} ]]; then
            xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w"
        else
            xdotool windowfocus --sync "$w"
        fi
        sleep 0.2
    fi
    xdotool key --clearmodifiers "$@"
}

# press_until_exit PID WINDOW KEYS...: sends KEYS to WINDOW until PID ends (15 s at most). A key
# that arrives while Qt is still handing the activation back from a closed dialog reaches no
# window, so a press that shows no effect within a few seconds is made again.
press_until_exit() {
    local pid=$1 w=$2 attempt
    shift 2
    for attempt in 1 2 3 4 5; do
        alive "$pid" || return 0
        keys "$w" "$@" 2>/dev/null || true
        for _ in $(seq 30); do
            alive "$pid" || return 0
            sleep 0.1
        done
    done
    fail "process $pid still running after $* was pressed five times"
}

# message_text WINDOW: prints the text of a message box, which Ctrl+C puts on the clipboard.
message_text() {
    keys "$1" ctrl+c
    sleep 0.2
    xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true
}

# expect_message PID TITLE TEXT [SECONDS]: waits for a message box of PID with TITLE whose text
# holds TEXT, then answers it with Return.
expect_message() {
    local pid=$1 title=$2 text=$3 shown
    wait_window "$pid" "^$title\$" "${4:-20}"
    shown=$(message_text "$WINDOW")
    [[ $shown == *"$text"* ]] || fail "the message '$title' should say '$text'; it says: $shown"
    keys "$WINDOW" Return
    wait_no_window "$pid" "^$title\$" 5
}

# shot WINDOW FILE: a picture of WINDOW once it is drawn: taken again until two in a row agree,
# but for the few pixels of a blinking text caret, and show more than the one colour of a
# window not painted yet.
shot() {
    local window=$1 file=$2 previous=$work/shot-previous.png differing colours
    import -window "$window" "$previous" 2>/dev/null || true
    for _ in $(seq 100); do
        sleep 0.1
        import -window "$window" "$file" 2>/dev/null || continue
        differing=$(compare -metric AE "$previous" "$file" null: 2>&1 || true)
        colours=$(identify -format %k "$file" 2>/dev/null || echo 0)
        if [[ $differing =~ ^[0-9]+$ ]] && ((differing <= 64 && colours > 2)); then
            return 0
        fi
        cp "$file" "$previous"
    done
    fail "the picture of window $window never settled"
}

# start_session_manager: starts the test's XSMP session manager (SESSION_MANAGER_TOOL) and,
# once it listens, exports its address in SESSION_MANAGER. What it says goes to SESSION_LOG, its
# PID is SESSION_MANAGER_PID, and session_command COMMAND tells it something.
start_session_manager() {
    : "${SESSION_MANAGER_TOOL:?set SESSION_MANAGER_TOOL to the built session_manager}"
    local commands=$work/xsmp-commands
    SESSION_LOG=$work/xsmp.log
    rm -f "$commands"
    mkfifo "$commands"
    "$SESSION_MANAGER_TOOL" <"$commands" >"$SESSION_LOG" &
    SESSION_MANAGER_PID=$!
    started+=("$SESSION_MANAGER_PID")
    exec {session_commands}>"$commands"
    wait_for 10 "the XSMP session manager listening" grep -q '^SESSION_MANAGER=' "$SESSION_LOG"
    SESSION_MANAGER=$(sed -n 's/^SESSION_MANAGER=//p' "$SESSION_LOG")
    export SESSION_MANAGER
    # libICE leaves the sockets it listens on (TRANSPORT/HOST:PATH, a comma between) when the
    # manager is killed; as a server of the test, it is asked to end, and they go with it.
    local path sockets=()
    for path in $(tr ',' '\n' <<<"$SESSION_MANAGER" | sed -n 's|^[a-z]*/[^:]*:||p' | sort -u); do
        [[ -S $path ]] && sockets+=("$path")
    done
    track_server "$SESSION_MANAGER_PID" "${sockets[@]}"
}
session_command() {
    echo "$1" >&"$session_commands"
}

# start_screen_reader_desktop: the X server and a session bus, with Qt's accessibility on, as
# on a desktop where a screen reader runs; skipped where AT-SPI or its Python binding is
# missing. The Python that has the binding is python3.
start_screen_reader_desktop() {
    python3=/usr/bin/python3
    "$python3" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"
    [[ -x /usr/libexec/at-spi-bus-launcher ]] || skip "at-spi2-core is not installed"
    start_x
    start_session_bus
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
