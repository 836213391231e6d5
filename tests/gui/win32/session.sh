#!/usr/bin/env bash
# Logging off under Wine (wineboot --end-session sends WM_QUERYENDSESSION and WM_ENDSESSION):
# the background copy ends without a word; a settings copy asks whether to save, and Yes saves
# and ends, No ends, Cancel refuses the logoff and keeps the window. Wine's own "Waiting for
# Program" box may come over the question and take keys, so the answer is a click on the
# question's own button.
source "$(dirname "$0")/lib.sh"
start_wine

# logoff ANSWER INTERVAL: a background and a settings copy in a fresh folder, Text3 changed to
# INTERVAL, then a logoff answered with ANSWER. Sets app, BACKGROUND and SETTINGS.
logoff() {
    local answer=$1 interval=$2
    app=$(win_folder "app-$answer")
    win_background "$app"
    win_settings "$app"
    click_control "$ID_TEXT3"
    wkeys "$WINDOW" End BackSpace BackSpace "$interval"
    wait_for 10 "Text3 showing $interval" eval '[[ $(text_of "$ID_TEXT3") == "$interval" ]]'
    (exec wine wineboot --end-session) </dev/null >/dev/null 2>&1 &
    ending=$!
    started+=("$ending")
    wmessage "$SETTINGS" Exit "Do you want to save changes?"
    click_button "$WINDOW" Exit "$answer"
}

echo "logoff answered Yes"
logoff Yes 3
wait_exit "$SETTINGS" 30
[[ $(sed -n 2p "$app/skyvane.ini") == $'3\r' ]] ||
    fail "Yes should save inside the logoff: line 2 is $(sed -n 2p "$app/skyvane.ini" | od -c)"
wait_exit "$BACKGROUND" 30
wait_exit "$ending" 30

echo "logoff answered No"
logoff No 4
wait_exit "$SETTINGS" 30
[[ ! -s $app/skyvane.ini ]] || fail "No should leave the settings file empty: $(od -c "$app/skyvane.ini")"
wait_exit "$BACKGROUND" 30
wait_exit "$ending" 30

echo "logoff answered Cancel"
logoff Cancel 5
wait_no_window "$SETTINGS" '^Exit$'
# wineboot gives up the logoff once a program refuses it.
wait_exit "$ending" 60
alive "$SETTINGS" || fail "Cancel should refuse the logoff; the settings copy ended"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
[[ $(text_of "$ID_TEXT3") == 5 ]] || fail "Cancel should keep the edits: Text3 shows $(text_of "$ID_TEXT3")"
[[ ! -s $app/skyvane.ini ]] || fail "Cancel should save nothing"
echo "session: pass"
