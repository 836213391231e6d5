#!/usr/bin/env bash
# A folder in the list, in the background copy with its clock a hundred times faster: each
# update copies one of the bitmaps directly in it (sub-folders and other files left alone),
# bitmaps put there later join the rotation, and an update that finds none says so, naming the
# folder, while the copy goes on.
source "$(dirname "$0")/../lib/x11.sh"
start_x
app=$(new_folder)
folder=$work/pictures
mkdir -p "$folder/sub.bmp" "$work/cache"
head -c 20000 /dev/urandom >"$folder/dawn.bmp"
head -c 20000 /dev/urandom >"$folder/sub.bmp/deep.bmp"
head -c 20000 /dev/urandom >"$folder/readme.txt"
target=$work/cache/fall_day1.bmp
echo "old backdrop" >"$target"
printf '%s\r\n1\r\n%s\r\n' "$target" "$folder" >"$app/skyvane.ini"

launch "$app" 100
background=$LAUNCHED
copied() { alive "$background" || fail "the background copy ended"; cmp -s "$1" "$target"; }
wait_for 15 "the target replaced by the folder's one bitmap" copied "$folder/dawn.bmp"

# A bitmap added to the folder, in capitals, is drawn too: within a few updates each of the
# two has been copied.
head -c 20000 /dev/urandom >"$folder/DUSK.BMP"
wait_for 30 "the bitmap added to the folder drawn" copied "$folder/DUSK.BMP"
for wrong in "$folder/sub.bmp/deep.bmp" "$folder/readme.txt"; do
    ! cmp -s "$wrong" "$target" || fail "$wrong was copied, which is no bitmap of the folder"
done

# Without bitmaps the update says so, naming the folder; the copy waits on.
rm "$folder/dawn.bmp" "$folder/DUSK.BMP"
expect_message "$background" "Skyvane error" "$folder" 30
alive "$background" || fail "the background copy ended after the message"
head -c 20000 /dev/urandom >"$folder/noon.bmp"
wait_for 30 "the rotation going on once the folder has a bitmap again" copied "$folder/noon.bmp"
echo "folders: ok"
