#!/usr/bin/env bash
# With its clock a hundred times faster, the background copy replaces the target with one of
# the listed panoramas within a few minutes of its own time.
source "$(dirname "$0")/../lib/x11.sh"
start_x
app=$(new_folder)
mkdir -p "$work/pictures" "$work/cache"
for name in dawn noon dusk; do
    head -c 200000 /dev/urandom >"$work/pictures/$name.bmp"
done
target=$work/cache/fall_day1.bmp
echo "old backdrop" >"$target"
printf '%s\r\n1\r\n%s\r\n%s\r\n%s\r\n' "$target" \
    "$work/pictures/dawn.bmp" "$work/pictures/noon.bmp" "$work/pictures/dusk.bmp" >"$app/skyvane.ini"

launch "$app" 100
background=$LAUNCHED

matches_a_panorama() {
    alive "$background" || fail "the background copy ended"
    local p
    for p in "$work"/pictures/*.bmp; do
        cmp -s "$p" "$target" && return 0
    done
    return 1
}
wait_for 15 "target replaced by a byte-identical copy of a panorama" matches_a_panorama
alive "$background" || fail "the background copy ended"
leftovers=$(ls -A "$work/cache" | grep -v '^fall_day1.bmp$' || true)
[[ -z $leftovers ]] || fail "files left beside the target: $leftovers"
echo "rotation: ok"
