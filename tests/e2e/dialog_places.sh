#!/usr/bin/env bash
# About and Help open beside the settings window, wherever it is: at their drawn places while
# it is at its own, at the same offset once it was moved, on its screen when it is on the
# second of two, and inside that screen when the offset would leave it.
source "$(dirname "$0")/../lib/x11.sh"
SKYVANE_SCREENS=2 start_x
app=$(new_folder)
start_background "$app"
start_settings "$app"
settings=$SETTINGS
main=$WINDOW

position() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }
size() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }
# opens KEY TITLE X Y: the dialog opened with KEY shows at X,Y; it is closed again with Escape.
opens() {
    local key=$1 title=$2 x=$3 y=$4 at
    keys "$main" "$key"
    wait_window "$settings" "$title"
    for _ in $(seq 50); do
        at=$(position "$WINDOW")
        [[ $at == "$x $y" ]] && break
        sleep 0.1
    done
    [[ $at == "$x $y" ]] ||
        fail "'$title' should open at $x,$y with the settings window at $(position "$main"); it opened at ${at/ /,}"
    keys "$WINDOW" Escape
    wait_no_window "$settings" "$title"
}
move_settings() {
    local to="$1 $2"
    xdotool windowmove --sync "$main" "$1" "$2"
    wait_for 5 "the settings window at $1,$2" eval '[[ $(position "$main") == "$to" ]]'
}

# Drawn: the settings window at 110,85, About at 178,140, Help at 138,27.
[[ $(position "$main") == "110 85" ]] || fail "the settings window is not at its drawn place: $(position "$main")"
opens alt+b "$TITLE_ABOUT" 178 140
opens alt+h "$TITLE_HELP" 138 27

# Moved on the first screen, and onto the second.
move_settings 400 300
opens alt+b "$TITLE_ABOUT" 468 355
move_settings 1700 400
opens alt+b "$TITLE_ABOUT" 1768 455
opens alt+h "$TITLE_HELP" 1728 342

# Near the edges of the second screen: the dialogs stay on it, whole.
move_settings 2150 60
keys "$main" alt+b
wait_window "$settings" "$TITLE_ABOUT"
wait_for 5 "About placed" eval '[[ -n $(position "$WINDOW") ]]'
read -r x y <<<"$(position "$WINDOW")"
read -r w h <<<"$(size "$WINDOW")"
((x >= 1280 && x + w <= 2560 && y >= 0 && y + h <= 1024)) ||
    fail "About should lie inside the second screen (1280,0 to 2560,1024); it is at $x,$y, ${w}x$h"
keys "$WINDOW" Escape
wait_no_window "$settings" "$TITLE_ABOUT"
keys "$main" alt+h
wait_window "$settings" "$TITLE_HELP"
wait_for 5 "Help placed" eval '[[ -n $(position "$WINDOW") ]]'
read -r x y <<<"$(position "$WINDOW")"
((x >= 1280 && y >= 0)) || fail "Help should lie inside the second screen; it is at $x,$y"
echo "dialog_places: ok"
