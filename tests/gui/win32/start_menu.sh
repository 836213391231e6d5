#!/usr/bin/env bash
# skyvane.exe /settings, as the Start menu's shortcut runs it, under Wine: the settings window
# opens whether or not a background copy runs, and with none running the background copy starts
# as well (the copy that was started takes that role and starts the settings copy), also where
# settings windows are open and the background copy has gone.
source "$(dirname "$0")/lib.sh"
start_wine

# win_menu FOLDER: runs the copy in FOLDER as the Start menu does; sets LAUNCHED.
win_menu() {
    (cd "$1" && exec wine ./skyvane.exe /settings) </dev/null >/dev/null 2>&1 &
    LAUNCHED=$!
    started+=("$LAUNCHED")
}

# settings_windows: the ids of the settings windows on the screen, one a line.
settings_windows() {
    xdotool search --onlyvisible --name "$TITLE_SETTINGS" 2>/dev/null || true
}
one_settings_window() {
    [[ $(settings_windows | wc -l) -eq 1 ]]
}

echo "no copy running"
app=$(win_folder app)
win_menu "$app"
menu=$LAUNCHED
wait_for 30 "a settings window" one_settings_window
WINDOW=$(settings_windows)
[[ $(xdotool getwindowpid "$WINDOW") != "$menu" ]] ||
    fail "the copy started from the menu should stay hidden, and another one show the settings"
test -e "$app/skyvane.ini" || fail "the settings file should be there"
stays_hidden "$menu" "the copy started from the menu"
wkeys "$WINDOW" alt+c
wait_for 20 "the settings window closed" eval '[[ -z $(settings_windows) ]]'
# It is the background copy: a plain start now opens the settings window.
win_settings "$app"
wkeys "$WINDOW" alt+c
wait_exit "$SETTINGS" 20
alive "$menu" || fail "the background copy started from the menu ended"

echo "a background copy running"
other=$(win_folder other)
win_background "$other"
win_menu "$other"
wait_window "$LAUNCHED" "$TITLE_SETTINGS" 30
one_settings_window || fail "one settings window should open: $(settings_windows | wc -l) did"
wkeys "$WINDOW" alt+c
wait_exit "$LAUNCHED" 20
alive "$BACKGROUND" || fail "the background copy should still run"

echo "a settings window open, and the background copy gone"
third=$(win_folder third)
win_background "$third"
win_settings "$third"
left=$SETTINGS
kill_now "$BACKGROUND"
win_menu "$third"
wait_window "$LAUNCHED" "$TITLE_SETTINGS" 30
[[ $(settings_windows | wc -l) -eq 2 ]] || fail "two settings windows should be open: $(settings_windows | wc -l) are"
wkeys "$WINDOW" alt+c
wait_exit "$LAUNCHED" 20
kill_now "$left"
# With no window left, a plain start finds the background copy that the menu started and opens
# the settings window; with nothing running it would stay hidden.
win_settings "$third"
wkeys "$WINDOW" alt+c
wait_exit "$SETTINGS" 20

echo "start_menu: pass"
