# Sourced by every real-window test. Starts a private X server, gives each case its own copy of
# the program in a fresh folder, and stops everything it started when the script ends.
set -euo pipefail

: "${SKYVANE:?set SKYVANE to the built program}"
FAKETIME_LIB=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime.so.1$' | head -n 1 || true)

work=$(mktemp -d)
started=()
mounts=()

cleanup() {
    local pid mount
    for pid in "${started[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    for mount in "${mounts[@]}"; do
        umount -l "$mount" 2>/dev/null || true
    done
    rm -rf "$work"
}

# Tests that exit with this code are reported as skipped.
skip() {
    echo "SKIP: $*"
    exit 77
}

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
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -n ${DISPLAY:-} ]] && command -v import >/dev/null; then
        local shot=${TMPDIR:-/tmp}/skyvane-e2e-$(basename "$0" .sh)-$$.png
        import -window root "$shot" 2>/dev/null && echo "screen at failure: $shot" >&2
    fi
    exit 1
}

# Starts Xvfb on a free display and exports DISPLAY.
start_x() {
    local displayfile=$work/display
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
    started+=($!)
    local i
    for i in $(seq 100); do
        [[ -s $displayfile ]] && break
        sleep 0.1
    done
    [[ -s $displayfile ]] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$displayfile")"
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM
}

# Makes a folder holding a fresh copy of the program; prints its path.
new_folder() {
    local folder=$work/${1:-app}
    mkdir -p "$folder"
    cp "$SKYVANE" "$folder/skyvane"
    echo "$folder"
}

# launch FOLDER [fast]: starts the copy in FOLDER, with the clock a hundred times faster when
# asked; the PID is the program's own. Sets LAUNCHED.
launch() {
    local folder=$1 speed=${2:-}
    if [[ $speed == fast ]]; then
        [[ -n $FAKETIME_LIB ]] || fail "libfaketime is not installed"
        # A sanitizer build must be told that a library preloaded before its runtime is fine.
        (cd "$folder" && exec env LD_PRELOAD="$FAKETIME_LIB" FAKETIME='+0 x100' \
            ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" ./skyvane) &
    else
        (cd "$folder" && exec ./skyvane) &
    fi
    LAUNCHED=$!
    started+=("$LAUNCHED")
}

# True once PID has registered as a running copy: each live copy holds a lock file in the
# runtime folder whose first line is its PID. Waiting for that, rather than for a while, keeps
# the next copy from racing the first one for the background role on a busy machine.
registered() {
    local lock
    for lock in "$XDG_RUNTIME_DIR"/skyvane-*/copy-*.lock; do
        [[ -e $lock && $(head -n 1 "$lock" 2>/dev/null) == "$1" ]] && return 0
    done
    return 1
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
    wait_window "$SETTINGS" '^Skyvane v1.0$'
}

# stays_hidden PID WHO: after a moment PID still runs and shows no settings window, as the
# background copy does.
stays_hidden() {
    sleep 1.5
    alive "$1" || fail "$2 ended"
    [[ -z $(windows_of "$1" '^Skyvane v1.0$') ]] || fail "$2 shows the settings window"
}

# Visible windows of PID whose title matches the pattern; prints their ids.
windows_of() {
    local pid=$1 pattern=$2 w
    for w in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
        [[ $(xdotool getwindowpid "$w" 2>/dev/null) == "$pid" ]] && echo "$w"
    done
    return 0
}

# wait_window PID PATTERN [SECONDS]: waits for a visible window of PID; sets WINDOW.
wait_window() {
    local pid=$1 pattern=$2 seconds=${3:-10} i
    for i in $(seq $((seconds * 10))); do
        WINDOW=$(windows_of "$pid" "$pattern" | head -n 1)
        [[ -n $WINDOW ]] && return 0
        alive "$pid" || fail "process $pid ended while a window '$pattern' was expected"
        sleep 0.1
    done
    fail "no window '$pattern' of process $pid within ${seconds}s"
}

# wait_no_window PID PATTERN [SECONDS]: waits until PID shows no such window.
wait_no_window() {
    local pid=$1 pattern=$2 seconds=${3:-10} i
    for i in $(seq $((seconds * 10))); do
        [[ -z $(windows_of "$pid" "$pattern") ]] && return 0
        sleep 0.1
    done
    fail "window '$pattern' of process $pid still there after ${seconds}s"
}

alive() {
    kill -0 "$1" 2>/dev/null && [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) != Z ]]
}

# wait_exit PID [SECONDS]: waits for PID to end.
wait_exit() {
    local pid=$1 seconds=${2:-10} i
    for i in $(seq $((seconds * 10))); do
        alive "$pid" || return 0
        sleep 0.1
    done
    fail "process $pid still running after ${seconds}s"
}

# wait_for SECONDS DESCRIPTION COMMAND...: polls COMMAND until it succeeds.
wait_for() {
    local seconds=$1 what=$2 i
    shift 2
    for i in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what: not seen within ${seconds}s"
}

# Sends keys to a window as real input.
keys() {
    local w=$1
    shift
    xdotool windowfocus --sync "$w"
    xdotool key --clearmodifiers "$@"
}

kill_now() {
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
