#!/usr/bin/env bash
# Keys typed into the settings window stay there when a message of the background copy
# appears: of 40 characters typed into Text1 across its arrival, all 40 reach Text1 (and are
# saved), and the message shows above the settings window without the keyboard, which it
# takes when clicked.
source "$(dirname "$0")/../lib/x11.sh"
start_x
app=$(new_folder)
printf '\r\n10\r\n' >"$app/skyvane.ini" # no target: a message once 10 minutes are due, 6 s on

launch "$app" 100
background=$LAUNCHED
wait_registered "$background"
start_settings "$app"
settings=$SETTINGS
main=$WINDOW
keys "$main" shift+Tab shift+Tab # from Text3 back past "..." to Text1

typed=abcdefghijklmnopqrstuvwxyz0123456789ABCD
# 40 keys over 8 s: the message comes about 6 s after the background copy started.
xdotool type --delay 200 "$typed"
wait_window "$background" "$TITLE_ERROR" 20
box=$WINDOW
[[ $(xdotool getwindowfocus 2>/dev/null) != "$box" ]] || fail "the background message took the focus"
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //; s/,//g')
if [[ -n $stacking ]]; then
    above=false
    for w in $stacking; do
        (( w == main )) && above=false
        (( w == box )) && above=true
    done
    $above || fail "the background message is below the settings window (stacking: $stacking)"
fi

# A click on the message gives it the keyboard, as any window's.
read -r bx by <<<"$(xdotool getwindowgeometry "$box" | sed -n 's/^ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
xdotool mousemove --sync $((bx + 20)) $((by + 20)) click 1
wait_for 5 "the message taking the keyboard when clicked" eval '[[ $(xdotool getwindowfocus 2>/dev/null) == "$box" ]]'
keys "$box" Return
wait_no_window "$background" "$TITLE_ERROR" 5

keys "$main" alt+s
wait_exit "$settings" 10
saved=$(head -n 1 "$app/skyvane.ini" | tr -d '\r')
[[ $saved == "$typed" ]] || fail "Text1 should hold the 40 characters typed; it saved '$saved'"
echo "typing: ok"
