#!/usr/bin/env bash
# Every question and dialog of a settings copy belongs to that copy's window (the window
# manager keeps it over it: WM_TRANSIENT_FOR), whichever window has the focus: the "Exit"
# question of a close request that reaches the window while another one is focused, the file
# dialog and About. Needs a window manager, which moves the focus as a desktop does.
source "$(dirname "$0")/../lib/x11.sh"
[[ -n ${SKYVANE_WM:-} ]] || skip "needs a window manager (SKYVANE_WM)"
start_x
app=$(new_folder)
start_background "$app"
start_settings "$app"
first=$SETTINGS
window=$WINDOW
start_settings "$app" # a second settings window takes the focus
other=$WINDOW
xdotool windowactivate --sync "$other" 2>/dev/null || xdotool windowfocus --sync "$other"
[[ $(xdotool getwindowfocus) != "$window" ]] || fail "the first settings window still has the focus"

# owner_of WINDOW: the window it is transient for, as a decimal id, or nothing.
owner_of() {
    local hex
    hex=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [[ -n $hex ]] && echo $((hex))
}
expect_owned() {
    local what=$1 dialog=$2 owner
    owner=$(owner_of "$dialog")
    [[ $owner == "$window" ]] || fail "$what is transient for '${owner:-nothing}', not for the settings window $window"
}

close_request "$window"
wait_window "$first" "$TITLE_EXIT" 10
expect_owned "the Exit question" "$WINDOW"
keys "$WINDOW" Escape
wait_no_window "$first" "$TITLE_EXIT" 5

keys "$window" alt+b
wait_window "$first" "$TITLE_ABOUT" 10
expect_owned "About" "$WINDOW"
keys "$WINDOW" alt+o
wait_no_window "$first" "$TITLE_ABOUT" 5

keys "$window" alt+a
wait_window "$first" '^Select a Panorama File$' 10
expect_owned "the file dialog" "$WINDOW"
keys "$WINDOW" Escape
wait_no_window "$first" '^Select a Panorama File$' 5
echo "ownership: ok"
