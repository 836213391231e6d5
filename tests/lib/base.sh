# Sourced by every shell test: a work folder, the processes a test starts and the file systems
# it mounts, all undone when the script ends, and the helpers that need no X server.
set -euo pipefail

work=$(mktemp -d)
started=()
mounts=()

cleanup() {
    local pid mount folder scope
    for pid in "${started[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    # The registries that copies of the test's folders made in the user's runtime folder (see
    # src/os/posix/instance_registry.h), which is not the test's own.
    while IFS= read -r -d '' folder; do
        scope=skyvane-$(printf %s "$folder" | sha256sum | cut -c1-32)
        rm -rf "/run/user/$(id -u)/$scope" "/tmp/skyvane-$(id -u)/$scope"
    done < <(find "$(realpath "$work")" -type d -print0 2>/dev/null)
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

# Starts a session bus of the test's own and points every program started after it there; the
# services it starts on demand (the accessibility bus, say) end with it.
start_session_bus() {
    command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
    started+=($!)
    wait_for 5 "the session bus" test -s "$work/bus"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
}
