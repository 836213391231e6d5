#!/usr/bin/env bash
# A message naming a path of some 300 characters, under Wine: the message box wraps the path
# at its separators and shows it whole, within the screen, and the text it holds (what a screen
# reader reads) is the path as it is.
source "$(dirname "$0")/lib.sh"
start_wine
app=$(win_folder app)
win_background "$app"
long='Z:\missing'
while ((${#long} < 300)); do long+='\objects.example.org\dddddddddddddddddddd'; done
long+='\fall_day1.bmp'
mkdir -p "$work/p"
head -c 100 /dev/urandom >"$work/p/a.bmp"
settings_file "$long" 10 "$(winpath "$work/p/a.bmp")"
win_settings "$app"
wkeys "$WINDOW" alt+u
wait_window "$SETTINGS" "$TITLE_UPDATE_FAILED" 20
box=$WINDOW
read -r _ _ _ left top width height text < <(inspect controls "Update failed..." | awk '$1 == "Static" && NF > 7')
[[ $text == *" over $long "* ]] || fail "the message should name $long; it says: $text"
read -r x y < <(xdotool getwindowgeometry "$box" | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
read -r w h < <(xdotool getwindowgeometry "$box" | sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
((x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 1024)) ||
    fail "the message (${w}x$h at $x,$y) does not lie within the screen"
((left >= 0 && left + width <= w && top + height <= h)) ||
    fail "the message's text (${width}x$height at $left,$top) runs past its box (${w}x$h)"
wkeys "$box" Return
echo "long_paths: pass"
