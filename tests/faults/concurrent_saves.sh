#!/usr/bin/env bash
# One process saves the settings a thousand times while the background copy, its clock sped up
# ten thousandfold, re-reads them about every 6 ms: every update it makes follows one whole
# file, never a mixture or a cut-off one.
source "$(dirname "$0")/../lib/x11.sh"
: "${SETTINGS_WRITER:?set SETTINGS_WRITER to the built settings_writer}"
start_x
mkdir -p "$work/cache" "$work/pictures"
# Each file lists a thousand names of its own panorama, so a cut-off list still names it.
for side in a b; do
    head -c 20000 /dev/urandom >"$work/pictures/$side.bmp"
    {
        printf '%s\r\n1\r\n' "$work/cache/target-$side.bmp"
        for _ in $(seq 1000); do printf '%s\r\n' "$work/pictures/$side.bmp"; done
    } >"$work/$side.ini"
done
app=$(new_folder)
cp "$work/a.ini" "$app/skyvane.ini"

launch "$app" 10000
background=$LAUNCHED
wait_registered "$background"
"$SETTINGS_WRITER" "$app/skyvane.ini" 1000 "$work/a.ini" "$work/b.ini" ||
    fail "the writer failed"
sleep 0.5
alive "$background" || fail "the background copy ended"
[[ -z $(windows_of "$background" '.') ]] || fail "the background copy showed a message"
for side in a b; do
    if [[ -e $work/cache/target-$side.bmp ]]; then
        cmp -s "$work/pictures/$side.bmp" "$work/cache/target-$side.bmp" ||
            fail "target-$side.bmp holds another panorama"
    fi
done
# The copy still runs, so the part file of an update under way may be there too.
left=$(ls -A "$work/cache" | grep -vxE 'target-[ab]\.bmp(\.skyvane-part-.*)?' || true)
[[ -z $left ]] || fail "updates wrote to other files: $left"
[[ -n $(ls -A "$work/cache") ]] || fail "no update happened while the writer ran"
echo "concurrent_saves: ok"
