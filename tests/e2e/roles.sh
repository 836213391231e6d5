#!/usr/bin/env bash
# The first copy in a folder stays hidden and creates an empty settings file; a copy started
# while any other copy of that folder lives shows the settings window.
source "$(dirname "$0")/../lib/x11.sh"
start_x
app=$(new_folder)

start_background "$app"
background=$BACKGROUND
wait_for 10 "skyvane.ini created by the first copy" test -e "$app/skyvane.ini"
[[ ! -s $app/skyvane.ini ]] || fail "skyvane.ini should be empty, holds $(wc -c <"$app/skyvane.ini") bytes"
stays_hidden "$background" "the first copy"

start_settings "$app"
settings=$SETTINGS

# Nothing a killed copy leaves behind counts: the next copy is the background one again.
kill_now "$background"
kill_now "$settings"
start_background "$app"
background=$BACKGROUND
stays_hidden "$background" "the copy started after the kills"

# While only a settings copy lives, a new copy is another settings copy.
start_settings "$app"
settings=$SETTINGS
kill_now "$background"
start_settings "$app"
echo "roles: ok"
