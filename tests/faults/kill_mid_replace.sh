#!/usr/bin/env bash
# SIGKILL of the background copy while it replaces a large target: the target is the old file,
# whole, nothing is left beside it, and the next update completes.
source "$(dirname "$0")/../lib/x11.sh"
start_x
rotation_setup 1000000 300000000

launch "$app" 100
background=$LAUNCHED
# The new file has no name until it is whole; the copy holds it open meanwhile.
copying() {
    ls -l "/proc/$background/fd" 2>/dev/null | grep -qF "$work/cache/#"
}
for _ in $(seq 20000); do
    copying && break
    alive "$background" || fail "the background copy ended"
    sleep 0.001
done
copying || fail "the replacement never started"
kill -9 "$background"
wait "$background" 2>/dev/null || true
if ! cmp -s "$target" "$work/old.bmp"; then
    cmp -s "$target" "$panorama" &&
        fail "the kill came after the replacement had ended; nothing was interrupted"
    fail "after the kill the target is neither the old file nor the new one"
fi
left=$(ls -A "$work/cache" | grep -vx fall_day1.bmp || true)
[[ -z $left ]] || fail "the killed copy left behind: $left"

# The next copy's first update clears what the killed one left.
launch "$app" 100
background=$LAUNCHED
clean() {
    alive "$background" || fail "the second background copy ended"
    ! ls -A "$work/cache" | grep -qvx fall_day1.bmp && cmp -s "$target" "$panorama"
}
wait_for 30 "a whole new target and nothing beside it" clean
echo "kill_mid_replace: ok"
