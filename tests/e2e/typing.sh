#!/usr/bin/env bash
# Keys typed elsewhere stay there when a message of the background copy appears, under the
# window manager SKYVANE_WM: of 40 characters typed across its arrival into a settings window's
# Text1 (and saved) or into an xterm, all 40 arrive; the message shows above the window typed
# in, without the keyboard, which it takes when clicked or when the user switches to it with
# Alt+Tab.
source "$(dirname "$0")/../lib/x11.sh"
[[ -n ${SKYVANE_WM:-} ]] || skip "needs a window manager (SKYVANE_WM): focus-stealing prevention is its"
command -v xterm >/dev/null || skip "xterm is not installed"
start_x

typed=abcdefghijklmnopqrstuvwxyz0123456789ABCD

# background_with_message FOLDER: starts a hidden copy in a fresh FOLDER whose settings name no
# target, so that it shows a message once 10 minutes are due: 6 s on with its clock 100 times
# faster. Sets app and background.
background_with_message() {
    app=$(new_folder "$1")
    printf '\r\n10\r\n' >"$app/skyvane.ini"
    launch "$app" 100
    background=$LAUNCHED
    wait_registered "$background"
}

# type_across_message WINDOW WHAT-ARRIVED: types the 40 characters into WINDOW, which has the
# keyboard, one by one; after the 20th it waits for the message if it has not come yet, so that
# at least half of them come after it. Sets box. If the message took the keyboard, it fails
# saying how many arrived, which the command WHAT-ARRIVED prints.
type_across_message() {
    local w=$1 i
    box=
    for ((i = 0; i < ${#typed}; i++)); do
        xdotool type --delay 0 "${typed:i:1}"
        sleep 0.15
        [[ -n $box ]] || box=$(windows_of "$background" "$TITLE_ERROR" | head -n 1)
        if ((i == 19)) && [[ -z $box ]]; then
            wait_window "$background" "$TITLE_ERROR" 20
            box=$WINDOW
        fi
    done
    [[ -n $box ]] || fail "the background message did not appear"
    if box_has_keyboard; then
        local got
        got=$($2)
        fail "the background message took the focus: of the 40 characters typed, ${#got} arrived ('$got')"
    fi
    local stacking above=false
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //; s/,//g')
    if [[ -n $stacking ]]; then
        for i in $stacking; do
            ((i == w)) && above=false
            ((i == box)) && above=true
        done
        $above || fail "the background message is below the window typed in (stacking: $stacking)"
    fi
}

box_has_keyboard() {
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$box" ]]
}

# arrived WHERE TEXT: fails unless TEXT is the 40 characters typed.
arrived() {
    [[ $2 == "$typed" ]] || fail "of the 40 characters typed into $1, ${#2} arrived: '$2'"
}

# Case 1: into an xterm, which writes each key to a file as it comes; the user then switches
# to the message with Alt+Tab.
background_with_message xterm
out=$work/typed-into-xterm
: >"$out"
# shellcheck disable=SC2016 # the inner shell expands its own $1
xterm -fa 'DejaVu Sans Mono' -T 'typing here' -e bash -c 'stty -icanon; exec cat >"$1"' \
    xterm "$out" >"$work/xterm.log" 2>&1 &
term=$!
started+=("$term")
wait_window "$term" '^typing here$'
xterm_window=$WINDOW
keys "$xterm_window" shift # activates it the way a desktop does; Shift alone types nothing
in_xterm() { cat "$out"; }
type_across_message "$xterm_window" in_xterm
xdotool key --clearmodifiers alt+Tab
wait_for 5 "the message taking the keyboard at Alt+Tab" box_has_keyboard
keys "$box" Return
wait_no_window "$background" "$TITLE_ERROR" 5
arrived "an xterm" "$(in_xterm)"
kill_now "$term"
kill_now "$background"

# Case 2: into the settings window's Text1; the user then clicks the message.
background_with_message settings
start_settings "$app"
settings=$SETTINGS
main=$WINDOW
keys "$main" shift+Tab shift+Tab # from Text3 back past "..." to Text1
saved() {
    keys "$main" alt+s
    wait_exit "$settings" 10
    head -n 1 "$app/skyvane.ini" | tr -d '\r'
}
type_across_message "$main" saved
read -r bx by <<<"$(xdotool getwindowgeometry "$box" | sed -n 's/^ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
xdotool mousemove --sync $((bx + 20)) $((by + 20)) click 1
wait_for 5 "the message taking the keyboard when clicked" box_has_keyboard
keys "$box" Return
wait_no_window "$background" "$TITLE_ERROR" 5

arrived "the settings window's Text1" "$(saved)"
echo "typing under $SKYVANE_WM: ok"
