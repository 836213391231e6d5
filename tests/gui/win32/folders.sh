#!/usr/bin/env bash
# A folder in the list of skyvane.exe's background copy under Wine, in the test build with the
# short tick: an update copies the one bitmap directly in it (a sub-folder's and other files
# left alone), a bitmap put there later is drawn too, and a folder without bitmaps is a message
# naming it while the copy goes on.
source "$(dirname "$0")/lib.sh"
: "${SKYVANE_FAST_TICK:?set SKYVANE_FAST_TICK to the test build with the short tick}"
start_wine

folder=$work/pictures
mkdir -p "$folder/sub.bmp" "$work/cache"
head -c 4096 /dev/urandom >"$work/cache/fall_day1.bmp"
head -c 30000 /dev/urandom >"$folder/dawn.bmp"
head -c 30000 /dev/urandom >"$folder/sub.bmp/deep.bmp"
head -c 30000 /dev/urandom >"$folder/readme.txt"
target=$work/cache/fall_day1.bmp
app=$(win_folder app "$SKYVANE_FAST_TICK")
win_background "$app"
settings_file "$(winpath "$target")" 1 "$(winpath "$folder")"
copied() { alive "$BACKGROUND" || fail "the background copy ended"; cmp -s "$1" "$target"; }
wait_for 30 "the folder's one bitmap copied at the first update" copied "$folder/dawn.bmp"
head -c 30000 /dev/urandom >"$folder/DUSK.BMP"
wait_for 30 "the bitmap added to the folder drawn" copied "$folder/DUSK.BMP"
for wrong in "$folder/sub.bmp/deep.bmp" "$folder/readme.txt"; do
    ! cmp -s "$wrong" "$target" || fail "$wrong was copied, which is no bitmap of the folder"
done

rm "$folder/dawn.bmp" "$folder/DUSK.BMP"
wmessage "$BACKGROUND" "Skyvane error" "$(winpath "$folder")"
click_message "$WINDOW" "Skyvane error"
wkeys "$WINDOW" Return
wait_no_window "$BACKGROUND" "$TITLE_ERROR"
head -c 30000 /dev/urandom >"$folder/noon.bmp"
wait_for 30 "the rotation going on once the folder has a bitmap again" copied "$folder/noon.bmp"
echo "win32 folders: ok"
