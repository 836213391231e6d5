#!/usr/bin/env bash
# A target on a full file system: the update says why, the old target stays byte for byte, and
# nothing is left beside it.
source "$(dirname "$0")/../lib/x11.sh"
private_mounts "$@"
start_x

cache=$work/cache
mount_tmpfs "$cache" 1m
head -c 100000 /dev/urandom >"$cache/fall_day1.bmp"
cp "$cache/fall_day1.bmp" "$work/old.bmp"
dd if=/dev/zero of="$cache/filler" bs=4k 2>/dev/null || true # until the disk is full
truncate -s -64K "$cache/filler" # room for a lock file and part of a bitmap, no more
mkdir -p "$work/pictures"
head -c 400000 /dev/urandom >"$work/pictures/big.bmp"

app=$(new_folder)
printf '%s\r\n1\r\n%s\r\n' "$cache/fall_day1.bmp" "$work/pictures/big.bmp" >"$app/skyvane.ini"
launch "$app" 100
background=$LAUNCHED
expect_message "$background" "Skyvane error" "No space left on device"
cmp -s "$work/old.bmp" "$cache/fall_day1.bmp" || fail "the old target changed"
alive "$background" || fail "the background copy ended after the failed update"
kill_now "$background"
left=$(ls -A "$cache" | grep -vx -e fall_day1.bmp -e filler || true)
[[ -z $left ]] || fail "left beside the target: $left"
cmp -s "$work/old.bmp" "$cache/fall_day1.bmp" || fail "the old target changed"
echo "full_disk: ok"
