#!/usr/bin/env bash
# Many panoramas at once, with real windows: several files from one Add, a folder from Add's
# folder button, and files dragged from a file manager (tests/lib/xdnd_drag.py stands for it)
# onto the list, the path box and the interval box; what the source is told, and what is saved.
source "$(dirname "$0")/../lib/x11.sh"
start_x
drag=$(dirname "$0")/../lib/xdnd_drag.py
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || skip "python3-xlib is not installed"

app=$(new_folder)
pictures=$work/pictures
mkdir -p "$pictures/autumn" "$work/cache"
for name in first.bmp one.bmp TWO.BMP "three 3.bmp" notes.txt autumn/leaf.bmp; do
    head -c 5000 /dev/urandom >"$pictures/$name"
done
target=$work/cache/fall_day1.bmp
printf '%s\r\n10\r\n%s\r\n' "$target" "$pictures/first.bmp" >"$app/skyvane.ini"

start_background "$app"
start_settings "$app"
main=$WINDOW

# Add's dialog: its folder first, then two names at once. Typed in the order the dialog lists
# them: it gives the names typed, or, once its list has highlighted them, the highlighted ones
# in the list's order, whichever it has when Return comes (the core's tests hold the order).
keys "$main" alt+a
wait_window "$SETTINGS" '^Select a Panorama File$' 10
dialog=$WINDOW
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 5 "$pictures/"
xdotool key Return
sleep 0.5
xdotool type --delay 5 '"one.bmp" "TWO.BMP"'
xdotool key Return
wait_no_window "$SETTINGS" '^Select a Panorama File$' 5

# Add again: the folder button takes the folder the dialog shows.
keys "$main" alt+a
wait_window "$SETTINGS" '^Select a Panorama File$' 10
dialog=$WINDOW
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 5 "$pictures/autumn/"
xdotool key Return
sleep 0.5
xdotool key alt+f
wait_no_window "$SETTINGS" '^Select a Panorama File$' 5

# Where each box lies on the screen: the corner of the window's inner area (xwininfo's; xdotool's
# is off by the frame of a window manager) plus the box's drawn place (15 twips a pixel).
read -r left top < <(xwininfo -id "$main" | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4} END {print x, y}')
at() { echo $((left + $1 / 15)) $((top + $2 / 15)); }
read -r list_x list_y < <(at $((108 + 5484 / 2)) $((276 + 1776 / 2)))
read -r text1_x text1_y < <(at $((120 + 3840 / 2)) $((2856 + 288 / 2)))
read -r text3_x text3_y < <(at $((1680 + 732 / 2)) $((3324 + 300 / 2)))

# dropped X Y ACTIONS EXPECTED PATH...: drags PATH onto the point and checks the answer.
dropped() {
    local x=$1 y=$2 actions=$3 expected=$4 answer
    shift 4
    answer=$(timeout 20 /usr/bin/python3 "$drag" "$x" "$y" "$actions" "$@") ||
        fail "the drag of $* onto $x,$y got no answer ($answer)"
    [[ $answer == "$expected" ]] || fail "a drag of $* offering $actions: expected '$expected', got '$answer'"
}
dropped "$list_x" "$list_y" move,copy "dropped copy" "$pictures/three 3.bmp"
dropped "$list_x" "$list_y" move refused "$pictures/first.bmp"
dropped "$list_x" "$list_y" link "dropped link" "$pictures/autumn"
dropped "$list_x" "$list_y" copy "dropped copy" "$pictures/notes.txt"
expect_message "$SETTINGS" "Skyvane error" "$pictures/notes.txt"
dropped "$text1_x" "$text1_y" copy "dropped copy" "$pictures/one.bmp"
dropped "$text3_x" "$text3_y" copy refused "$pictures/one.bmp"
for name in first.bmp one.bmp TWO.BMP "three 3.bmp" notes.txt autumn/leaf.bmp; do
    [[ -f $pictures/$name ]] || fail "$name is gone: a drop moved it"
done

press_until_exit "$SETTINGS" "$main" alt+s
expected=$(printf '%s\r\n10\r\n' "$pictures/one.bmp"
    printf '%s\r\n' "$pictures/first.bmp" "$pictures/one.bmp" "$pictures/TWO.BMP" \
        "$pictures/autumn" "$pictures/three 3.bmp" "$pictures/autumn")
[[ $(cat "$app/skyvane.ini") == "$expected" ]] ||
    fail "skyvane.ini after the adds and drops: $(tr '\r' '|' <"$app/skyvane.ini")"
alive "$BACKGROUND" || fail "the background copy ended"
echo "many: ok"
