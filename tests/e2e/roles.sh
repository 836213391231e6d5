#!/usr/bin/env bash
# The first copy in a folder stays hidden and creates an empty settings file; a copy started
# while any other copy of that folder lives shows the settings window.
source "$(dirname "$0")/../lib/x11.sh"
start_x
app=$(new_folder)
title=$TITLE_SETTINGS

launch "$app"
background=$LAUNCHED
wait_registered "$background"
wait_for 10 "skyvane.ini created by the first copy" test -e "$app/skyvane.ini"
[[ ! -s $app/skyvane.ini ]] || fail "skyvane.ini should be empty, holds $(wc -c <"$app/skyvane.ini") bytes"
stays_hidden "$background" "the first copy"

launch "$app"
settings=$LAUNCHED
wait_window "$settings" "$title"

# Nothing a killed copy leaves behind counts: the next copy is the background one again.
kill_now "$background"
kill_now "$settings"
launch "$app"
background=$LAUNCHED
wait_registered "$background"
stays_hidden "$background" "the copy started after the kills"

# While only a settings copy lives, a new copy is another settings copy.
launch "$app"
settings=$LAUNCHED
wait_window "$settings" "$title"
kill_now "$background"
launch "$app"
wait_window "$LAUNCHED" "$title"
echo "roles: ok"
