#!/usr/bin/env bash
# Values that are not UTF-8 (names in code page 1252, a lone 0xFF) are bytes to the program: the
# background copy updates a target from a panorama whose name holds them, and a settings copy
# saves them back byte for byte when nobody edits them, and keeps them when the user types into
# the box that holds them. A byte-order mark at the start of the file is no part of the target.
source "$(dirname "$0")/../lib/x11.sh"
start_x
mkdir -p "$work/pictures" "$work/cache/J"$'\xfc'"rgen"
panorama=$work/pictures/caf$'\xe9'.bmp
target=$work/cache/J$'\xfc'rgen/fall_day1$'\xff'.bmp
head -c 30000 /dev/urandom >"$panorama"
app=$(new_folder)
# The interval "1" followed by 0xFF reads as 1: an update at every tick.
printf '%s\r\n1\xff\r\n%s\r\n%s\r\n' "$target" "$panorama" "$panorama" >"$app/skyvane.ini"
cp "$app/skyvane.ini" "$work/saved.ini"

launch "$app" 100
background=$LAUNCHED
wait_for 15 "the target, named in bytes that are not UTF-8, copied from such a panorama" \
    cmp -s "$panorama" "$target"
alive "$background" || fail "the background copy ended"
[[ -z $(windows_of "$background" '.') ]] || fail "the background copy showed a message"
kill_now "$background"

start_background "$app"
start_settings "$app"
press_until_exit "$SETTINGS" "$WINDOW" alt+s
cmp -s "$work/saved.ini" "$app/skyvane.ini" ||
    fail "Save and Exit changed bytes nobody edited: $(od -c "$app/skyvane.ini" | head -n 8)"

# "x" typed at the end of Text1 and "5" at the start of Text3: the other bytes stay.
start_settings "$app"
keys "$WINDOW" Home 5 shift+Tab shift+Tab End x
press_until_exit "$SETTINGS" "$WINDOW" alt+s
printf '%sx\r\n51\xff\r\n%s\r\n%s\r\n' "$target" "$panorama" "$panorama" >"$work/edited.ini"
cmp -s "$work/edited.ini" "$app/skyvane.ini" ||
    fail "an edit changed bytes the user did not edit: $(od -c "$app/skyvane.ini" | head -n 8)"

# A file that an editor began with a UTF-8 byte-order mark: the mark is no part of the target's
# name, and a save with an edit keeps it.
marked=$(new_folder marked)
rm -f "$target"
printf '\xef\xbb\xbf%s\r\n1\r\n%s\r\n' "$target" "$panorama" >"$marked/skyvane.ini"
launch "$marked" 100
background=$LAUNCHED
wait_for 15 "the target named after the mark, copied" cmp -s "$panorama" "$target"
[[ $(ls "$work/cache/J"$'\xfc'"rgen") == fall_day1$'\xff'.bmp ]] ||
    fail "the update made another file beside the target: $(ls "$work/cache/J"$'\xfc'"rgen" | od -c)"
start_settings "$marked"
keys "$WINDOW" Home 5
press_until_exit "$SETTINGS" "$WINDOW" alt+s
printf '\xef\xbb\xbf%s\r\n51\r\n%s\r\n' "$target" "$panorama" >"$work/marked.ini"
cmp -s "$work/marked.ini" "$marked/skyvane.ini" ||
    fail "the save of a file with a mark wrote: $(od -c "$marked/skyvane.ini" | head -n 8)"
kill_now "$background"
echo "bytes: ok"
