# shellcheck shell=bash
# Sourced by every shell test: a work folder, the processes a test starts and the file systems
# it mounts, all undone when the script ends, and the helpers that need no X server.
set -euo pipefail

work=$(mktemp -d)
started=()
mounts=()
# Program folders outside the work folder, or that the test removes, whose copies' registries
# go at the end all the same.
registry_folders=()
# Servers among the started processes (an X server, say), and what each leaves when it is
# killed rather than asked to end (its socket): they are ended last, and politely.
servers=()
declare -A server_files=()
# Every test has a home of its own: what the programs it starts keep there (GTK's settings
# folder, a window manager's log, Mesa's shader cache) goes with its work folder, never into
# the user's.
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share \
    XDG_STATE_HOME=$HOME/.local/state
mkdir -p "$HOME"

# A file as it is now: its inode and change time, so that a file of the same name that another
# program made meanwhile (a display number is soon taken again) is told apart.
file_identity() {
    stat -c '%i@%Z.%z' -- "$1" 2>/dev/null | tr ' ' _
}

# track_server PID FILE...: PID is a server whose FILEs (its socket, say) must not outlive it.
# CTest's run records them (tests/lib/clean_machine.sh checks the record at the end).
track_server() {
    local pid=$1 file entry=""
    shift
    for file in "$@"; do
        [[ -e $file ]] && entry+=" $file=$(file_identity "$file")"
    done
    servers+=("$pid")
    server_files[$pid]=$entry
    if [[ -n ${SKYVANE_TEST_RECORD:-} ]]; then echo "$pid$entry" >>"$SKYVANE_TEST_RECORD"; fi
}

# Asks a server to end with SIGTERM, which lets an X server take its socket away (SIGKILL
# leaves it in /tmp/.X11-unix for good), and kills it only after a few seconds; what a killed
# server left, and is still the file it made, is removed here.
stop_server() {
    local pid=$1 entry
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        alive "$pid" || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for entry in ${server_files[$pid]:-}; do
        [[ $(file_identity "${entry%=*}") == "${entry##*=}" ]] && rm -f -- "${entry%=*}"
    done
    return 0
}

# Clients first, with SIGKILL; the servers after them.
# The registry folders that the live processes PID... and their children hold locks in (see
# src/os/posix/instance_registry.h): wherever the program keeps them, their open files say.
registries_held() {
    local pid children child fd target
    for pid in "$@"; do
        children=$(cat /proc/"$pid"/task/*/children 2>/dev/null || true)
        for child in $children; do
            registries_held "$child"
        done
        for fd in /proc/"$pid"/fd/*; do
            target=$(readlink "$fd" 2>/dev/null) || continue
            case $target in
            */skyvane-*/copies.lock | */skyvane-*/startup.lock) dirname "$target" ;;
            esac
        done
    done
}

cleanup() {
    local pid mount folder scope root registries=() roots=()
    mapfile -t registries < <(registries_held "${started[@]}" | sort -u)
    # CTest's run checks that nothing named after them is left (tests/lib/clean_machine.sh).
    if [[ -n ${SKYVANE_TEST_RECORD:-} && ${#started[@]} -gt 0 ]]; then
        printf 'started %s\n' "${started[@]}" >>"$SKYVANE_TEST_RECORD"
    fi
    for pid in "${started[@]}"; do
        [[ " ${servers[*]} " == *" $pid "* ]] || kill -9 "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        [[ " ${servers[*]} " == *" $pid "* ]] || wait "$pid" 2>/dev/null || true
    done
    for pid in "${servers[@]}"; do
        stop_server "$pid"
    done
    # The registries that copies of the test's folders made outside the test's own folder, in
    # a user's runtime folder: those the copies still held at the end, and those of copies
    # that had ended, by the folder's name, in every runtime folder seen and the usual ones of
    # every user (a test may run copies as another user).
    for folder in "${registries[@]}"; do
        [[ $folder == "$(realpath "$work")"/* ]] || rm -rf -- "$folder"
        roots+=("$(dirname "$folder")")
    done
    for root in /run/user/* /tmp/skyvane-*; do
        if [[ -d $root && (-O $root || $(id -u) -eq 0) ]]; then roots+=("$root"); fi
    done
    if [[ ${#roots[@]} -gt 0 ]]; then
        mapfile -t roots < <(printf '%s\n' "${roots[@]}" | sort -u)
        while IFS= read -r -d '' folder; do
            scope=skyvane-$(printf %s "$folder" | sha256sum | cut -c1-32)
            for root in "${roots[@]}"; do
                [[ -e $root/$scope ]] && rm -rf -- "${root:?}/$scope"
            done
        done < <(find "$(realpath "$work")" -type d -print0 2>/dev/null
            printf '%s\0' "${registry_folders[@]}")
    fi
    # libfaketime keeps a semaphore and a shared memory segment in /dev/shm, named after the
    # process that loaded it, which only an ordinary exit takes away. A process that is not the
    # shell's child (started in a session of its own) may still be dying of its SIGKILL here.
    for pid in "${started[@]}"; do
        for _ in $(seq 40); do
            alive "$pid" || break
            sleep 0.05
        done
        alive "$pid" || rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"
    done
    for mount in "${mounts[@]}"; do
        umount -l "$mount" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# What a failure says; a library may add to it (the X one saves the screen) by defining
# on_failure.
fail() {
    echo "FAIL: $*" >&2
    if declare -F on_failure >/dev/null; then on_failure; fi
    exit 1
}

# Tests that exit with this code are reported as skipped.
skip() {
    echo "SKIP: $*"
    exit 77
}

# copy_program FOLDER: puts the built program into FOLDER as a user's copy of it: skyvane, which
# a user starts and which is the background copy, and beside it skyvane-qt, which shows the
# settings window and the background copy's messages.
copy_program() {
    cp "${SKYVANE:?set SKYVANE to the built program}" "$1/skyvane"
    cp "$(dirname "$SKYVANE")/skyvane-qt" "$1/skyvane-qt"
}

alive() {
    kill -0 "$1" 2>/dev/null && [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) != Z ]]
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

# wait_exit PID [SECONDS]: waits for PID to end.
wait_exit() {
    ! alive "$1" && return 0
    wait_for "${2:-10}" "process $1 ending" eval "! alive $1"
}

kill_now() {
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# start_xvfb [SIZE]: a private X server on a free display (1280x1024 unless told), for the
# test's own processes; exports DISPLAY and sets XSERVER to its PID. The program needs a
# graphical session to start at all.
start_xvfb() {
    local displayfile=$work/display
    # Emptied first: a test that starts a second server would otherwise read the first one's
    # number before the new one's shell has opened the file.
    : >"$displayfile"
    # Without -noreset the server forgets the monitors whenever its last client leaves.
    Xvfb -displayfd 3 -noreset -screen 0 "${1:-1280x1024}x24" -nolisten tcp 3>"$displayfile" \
        >/dev/null 2>&1 &
    XSERVER=$!
    started+=("$XSERVER")
    for _ in $(seq 100); do
        [[ -s $displayfile ]] && break
        sleep 0.1
    done
    [[ -s $displayfile ]] || fail "Xvfb did not start"
    local number
    number=$(cat "$displayfile")
    track_server "$XSERVER" "/tmp/.X11-unix/X$number"
    DISPLAY=":$number"
    export DISPLAY
}

# Starts a session bus of the test's own and points every program started after it there; the
# services it starts on demand (the accessibility bus, say) end with it.
start_session_bus() {
    command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
    # Its socket in the work folder: the session configuration's /tmp keeps the socket of a
    # daemon that was killed for good.
    mkdir -p "$work/bus-socket"
    dbus-daemon --session --nofork --nopidfile --address="unix:dir=$work/bus-socket" \
        --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
    started+=($!)
    wait_for 5 "the session bus" test -s "$work/bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
}
