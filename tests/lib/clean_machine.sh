#!/usr/bin/env bash
# The test run leaves the machine as it found it. CTest runs this first (before) and last
# (after) around every test that needs it (the fixture clean_machine): the tests get a HOME of
# the run's own, which must still be empty at the end, since whatever lands there would have
# landed in the user's real HOME; and every X server that a test started through tests/lib
# records its PID and socket, which must not be left behind in /tmp/.X11-unix.
# The tests' TMPDIR is a folder of the run's own too, which must be empty at the end (what a
# test's mktemp, lintian or Wine made there, it removes). And nothing named after a process of
# the run is left in /dev/shm (libfaketime's semaphore and shared memory) or in /tmp/.ICE-unix
# (a session manager's socket): tests/lib/base.sh records every process a test started.
# Only what this run made is looked at, so other users of a shared machine cannot disturb it.
#   bash tests/lib/clean_machine.sh before|after
set -uo pipefail
: "${SKYVANE_TEST_HOME:?}" "${SKYVANE_TEST_RECORD:?}"
tmp=${SKYVANE_TEST_TMP:-}

case ${1:-} in
before)
    rm -rf "$SKYVANE_TEST_HOME"
    mkdir -p "$SKYVANE_TEST_HOME"
    if [[ -n $tmp ]]; then
        # In the shared /tmp: one that is not a folder of this user's is someone else's, and
        # nothing of it is touched.
        if [[ -L $tmp || (-e $tmp && ! -O $tmp) ]]; then
            echo "FAIL: $tmp is not a folder of this user's" >&2
            exit 1
        fi
        rm -rf "$tmp"
        # Open to every user and sticky, as /tmp is: some tests run a copy as another user.
        mkdir -m 1777 "$tmp" || exit 1
    fi
    : >"$SKYVANE_TEST_RECORD"
    # When the run began: a file named after one of its processes but older than that is an
    # earlier run's, whose process had the same number.
    touch "$SKYVANE_TEST_RECORD.start"
    exit 0
    ;;
after) ;;
*)
    echo "usage: clean_machine.sh before|after" >&2
    exit 2
    ;;
esac

bad=0
if [[ -d $SKYVANE_TEST_HOME ]]; then
    left=$(cd "$SKYVANE_TEST_HOME" && find . -mindepth 1 | sort)
    if [[ -n $left ]]; then
        echo "FAIL: the tests wrote into HOME (in a real run, the user's own):" >&2
        while IFS= read -r line; do echo "  $line"; done <<<"$left" >&2
        bad=1
    fi
fi
# Each line: PID FILE=IDENTITY...; a file that is still the one the ended server made was left
# behind (tests/lib/base.sh).
file_identity() {
    stat -c '%i@%Z.%z' -- "$1" 2>/dev/null | tr ' ' _
}
while read -r pid entries; do
    [[ -n $pid ]] || continue
    if [[ $pid == started ]]; then
        pid=$entries
        [[ -d /proc/$pid ]] && continue
        for file in "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid" "/tmp/.ICE-unix/$pid"; do
            if [[ -e $file && $file -nt $SKYVANE_TEST_RECORD.start ]]; then
                echo "FAIL: $file of the ended process $pid is left behind" >&2
                bad=1
            fi
        done
        continue
    fi
    [[ -d /proc/$pid ]] && continue # still running: a test that is not ours to judge
    for entry in $entries; do
        if [[ $(file_identity "${entry%=*}") == "${entry##*=}" ]]; then
            echo "FAIL: ${entry%=*} of the ended server $pid is left behind" >&2
            bad=1
        fi
    done
done <"$SKYVANE_TEST_RECORD"
# A failing real-window test leaves a picture of its screen there for whoever reads the log.
if [[ -n $tmp && -d $tmp ]]; then
    left=$(cd "$tmp" && find . -mindepth 1 -maxdepth 2 ! -name 'skyvane-e2e-*.png' | sort)
    if [[ -n $left ]]; then
        echo "FAIL: the tests left files in their TMPDIR ($tmp; in a real run, /tmp):" >&2
        while IFS= read -r line; do echo "  $line"; done <<<"$left" >&2
        bad=1
    fi
fi
[[ $bad -eq 0 ]] || exit 1
rm -rf "$SKYVANE_TEST_HOME" "$SKYVANE_TEST_RECORD" "$SKYVANE_TEST_RECORD.start"
# The folder goes too, unless it keeps a failed test's picture.
[[ -z $tmp ]] || find "$tmp" -mindepth 1 -maxdepth 1 ! -name 'skyvane-e2e-*.png' -exec rm -rf {} +
[[ -z $tmp ]] || rmdir "$tmp" 2>/dev/null || true
echo "clean_machine: nothing left in HOME, TMPDIR, /tmp/.X11-unix, /tmp/.ICE-unix or /dev/shm"
