#!/usr/bin/env bash
# skyvane.exe's command line under Wine: /?, -h and --help show the usage in a message box and
# start no copy, with or without a copy of the folder running; any other switch is ignored, and
# the copy takes its role as it always has.
source "$(dirname "$0")/lib.sh"
start_wine

# win_run FOLDER ARGUMENT: starts the copy in FOLDER with one argument; sets LAUNCHED.
win_run() {
    (cd "$1" && exec wine ./skyvane.exe "$2") </dev/null >/dev/null 2>&1 &
    LAUNCHED=$!
    started+=("$LAUNCHED")
}

# shows_usage FOLDER ARGUMENT: the copy shows the usage, and ends once it is answered.
shows_usage() {
    local shown
    win_run "$1" "$2"
    wait_window "$LAUNCHED" '^Skyvane$' 30
    shown=$(inspect controls Skyvane | cut -d' ' -f8-)
    [[ $shown == *"Usage: skyvane.exe"*"/?"* ]] || fail "skyvane.exe $2 shows: $shown"
    [[ -z $(windows_of "$LAUNCHED" "$TITLE_SETTINGS") ]] || fail "skyvane.exe $2 opened the settings"
    wkeys "$WINDOW" Return
    wait_exit "$LAUNCHED" 20
}

app=$(win_folder app)
for argument in '/?' -h --help -H; do
    shows_usage "$app" "$argument"
    [[ ! -e $app/skyvane.ini ]] || fail "skyvane.exe $argument started a copy: skyvane.ini was made"
done

# A switch of no meaning to the program: the first copy becomes the background one.
win_run "$app" /S
BACKGROUND=$LAUNCHED
wait_for 30 "the copy started with /S creating its settings file" test -e "$app/skyvane.ini"
stays_hidden "$BACKGROUND" "the copy started with /S"

# With the background copy running, help is still only the usage: no settings window.
shows_usage "$app" '/?'
alive "$BACKGROUND" || fail "the background copy ended"
win_run "$app" --foo
wait_window "$LAUNCHED" "$TITLE_SETTINGS" 30
wkeys "$WINDOW" alt+c
wait_exit "$LAUNCHED" 20

echo "command_line: pass"
