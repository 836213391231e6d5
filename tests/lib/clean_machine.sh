#!/usr/bin/env bash
# The test run leaves the machine as it found it. CTest runs this first (before) and last
# (after) around every test that needs it (the fixture clean_machine): the tests get a HOME of
# the run's own, which must still be empty at the end, since whatever lands there would have
# landed in the user's real HOME; and every X server that a test started through tests/lib
# records its PID and socket, which must not be left behind in /tmp/.X11-unix.
# Only what this run made is looked at, so other users of a shared machine cannot disturb it.
#   bash tests/lib/clean_machine.sh before|after
set -uo pipefail
: "${SKYVANE_TEST_HOME:?}" "${SKYVANE_TEST_RECORD:?}"

case ${1:-} in
before)
    rm -rf "$SKYVANE_TEST_HOME"
    mkdir -p "$SKYVANE_TEST_HOME"
    : >"$SKYVANE_TEST_RECORD"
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
    [[ -d /proc/$pid ]] && continue # still running: a test that is not ours to judge
    for entry in $entries; do
        if [[ $(file_identity "${entry%=*}") == "${entry##*=}" ]]; then
            echo "FAIL: ${entry%=*} of the ended server $pid is left behind" >&2
            bad=1
        fi
    done
done <"$SKYVANE_TEST_RECORD"
[[ $bad -eq 0 ]] || exit 1
rm -rf "$SKYVANE_TEST_HOME" "$SKYVANE_TEST_RECORD"
echo "clean_machine: nothing left in HOME or in /tmp/.X11-unix"
