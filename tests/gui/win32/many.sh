#!/usr/bin/env bash
# Many panoramas at once in skyvane.exe under Wine: several files from one Add, a folder from
# the button Add's dialog gains, files dragged from a file manager (tests/lib/xdnd_drag.py,
# whose drop Wine hands on as WM_DROPFILES) onto the list, the path box and the interval box,
# and a list that scrolls sideways to its longest entry.
source "$(dirname "$0")/lib.sh"
drag=$(dirname "$0")/../../lib/xdnd_drag.py
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || skip "python3-xlib is not installed"
start_wine

pictures=$work/pictures
mkdir -p "$pictures/autumn" "$work/cache"
for name in first.bmp one.bmp TWO.BMP notes.txt autumn/leaf.bmp; do
    head -c 5000 /dev/urandom >"$pictures/$name"
done
target=$(winpath "$work/cache/fall_day1.bmp")
wp=$(winpath "$pictures")
app=$(win_folder app)
win_background "$app"
long="$wp\\$(printf 'w%.0s' $(seq 300))\\end.bmp"
settings_file "$target" 10 "$wp\\first.bmp" "$long"
win_settings "$app"
main=$WINDOW

# The long entry can be scrolled to: the extent reaches past the list's width, with its bar.
read -r _ extent _ width _ scroll < <(inspect extent 'Skyvane v1.0')
((extent > width && scroll == 1)) ||
    fail "the list should scroll sideways to its long entry: $(inspect extent 'Skyvane v1.0')"
[[ $(control "$ID_LIST1" | awk '{print $6, $7}') == "366 118" ]] ||
    fail "the list should keep its drawn size: $(control "$ID_LIST1")"

# Two files from one Add: the dialog's folder first, then both names at once.
wkeys "$main" alt+a
wait_window "$SETTINGS" "$TITLE_OPEN" 20
dialog=$WINDOW
paste "$dialog" "$wp\\"
wkeys "$dialog" Return
sleep 1
paste "$dialog" '"TWO.BMP" "one.bmp"'
wkeys "$dialog" Return
wait_no_window "$SETTINGS" "$TITLE_OPEN"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
expected=$(printf '%s\n' "$wp\\first.bmp" "$wp\\TWO.BMP" "$wp\\one.bmp" "$long" 'selected 2')
wait_for 10 "both files after the selected entry, the last selected" eval '[[ $(entries) == "$expected" ]]'

# The folder the dialog shows, by its button.
wkeys "$main" alt+a
wait_window "$SETTINGS" "$TITLE_OPEN" 20
dialog=$WINDOW
paste "$dialog" "$wp\\autumn\\"
wkeys "$dialog" Return
sleep 1
click_button "$dialog" 'Select a Panorama File' 'Add this folder'
wait_no_window "$SETTINGS" "$TITLE_OPEN"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
expected=$(printf '%s\n' "$wp\\first.bmp" "$wp\\TWO.BMP" "$wp\\one.bmp" "$wp\\autumn" "$long" 'selected 3')
wait_for 10 "the folder after the selected entry, selected" eval '[[ $(entries) == "$expected" ]]'

# Drops, at each box's middle on the screen: the window's X window is its inner area.
read -r left top < <(xwininfo -id "$main" | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4} END {print x, y}')
middle() {
    local l t w h
    read -r _ _ _ l t w h _ < <(control "$1")
    echo $((left + l + w / 2)) $((top + t + h / 2))
}
dropped() {
    local id=$1 actions=$2 expected=$3 x y answer
    shift 3
    read -r x y < <(middle "$id")
    answer=$(timeout 20 /usr/bin/python3 "$drag" "$x" "$y" "$actions" "$@") ||
        fail "the drag of $* onto control $id got no answer ($answer)"
    [[ $answer == "$expected" ]] || fail "a drag of $* offering $actions onto control $id: expected '$expected', got '$answer'"
}
dropped "$ID_LIST1" copy "dropped copy" "$pictures/first.bmp"
expected=$(printf '%s\n' "$wp\\first.bmp" "$wp\\TWO.BMP" "$wp\\one.bmp" "$wp\\autumn" "$wp\\first.bmp" "$long" 'selected 4')
wait_for 10 "the dropped file after the selected entry" eval '[[ $(entries) == "$expected" ]]'
dropped "$ID_LIST1" copy "dropped copy" "$pictures/notes.txt"
wmessage "$SETTINGS" "Skyvane error" "notes.txt"
wkeys "$WINDOW" Return
wait_no_window "$SETTINGS" "^Skyvane error$"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
[[ $(entries) == "$expected" ]] || fail "the refused file changed List1: $(entries)"
dropped "$ID_TEXT1" copy "dropped copy" "$pictures/one.bmp"
wait_for 10 "the dropped bitmap as the target" eval '[[ $(text_of "$ID_TEXT1") == "$wp\\one.bmp" ]]'
dropped "$ID_TEXT3" copy refused "$pictures/one.bmp"
[[ $(text_of "$ID_TEXT3") == 10 ]] || fail "the interval box took a file: $(text_of "$ID_TEXT3")"
for name in first.bmp one.bmp TWO.BMP notes.txt autumn/leaf.bmp; do
    [[ -f $pictures/$name ]] || fail "$name is gone: a drop moved it"
done

wkeys "$main" alt+s
wait_exit "$SETTINGS" 20
[[ $(head -n 1 "$app/skyvane.ini" | tr -d '\r') == "$wp\\one.bmp" ]] ||
    fail "the dropped target was not saved: $(head -n 1 "$app/skyvane.ini")"
alive "$BACKGROUND" || fail "the background copy ended"
echo "win32 many: ok"
