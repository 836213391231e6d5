#!/usr/bin/env bash
# SIGKILL of the background copy while it replaces a large target: the target is the old file
# or the new one, whole, and the next update leaves nothing beside it.
source "$(dirname "$0")/../e2e/lib.sh"
start_x
mkdir -p "$work/cache" "$work/pictures"
target=$work/cache/fall_day1.bmp
head -c 1000000 /dev/urandom >"$target"
cp "$target" "$work/old.bmp"
head -c 300000000 /dev/urandom >"$work/pictures/huge.bmp"
app=$(new_folder)
printf '%s\r\n1\r\n%s\r\n' "$target" "$work/pictures/huge.bmp" >"$app/skyvane.ini"

launch "$app" fast
background=$LAUNCHED
part=$target.skyvane-part
for _ in $(seq 20000); do
    [[ -e $part ]] && break
    alive "$background" || fail "the background copy ended"
    sleep 0.001
done
[[ -e $part ]] || fail "the replacement never started"
kill -9 "$background"
wait "$background" 2>/dev/null || true
[[ -e $part ]] || fail "the kill came after the replacement had ended; nothing was interrupted"
cmp -s "$target" "$work/old.bmp" || cmp -s "$target" "$work/pictures/huge.bmp" ||
    fail "after the kill the target is neither the old file nor the new one"

# The next copy's first update clears what the killed one left.
launch "$app" fast
background=$LAUNCHED
clean() {
    alive "$background" || fail "the second background copy ended"
    [[ -z $(ls -A "$work/cache" | grep -vx fall_day1.bmp) ]] && cmp -s "$target" "$work/pictures/huge.bmp"
}
wait_for 30 "a whole new target and nothing beside it" clean
echo "kill_mid_replace: ok"
