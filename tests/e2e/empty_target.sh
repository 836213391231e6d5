#!/usr/bin/env bash
# A background copy with no target says so at every due update, and goes on running after its
# message is closed.
source "$(dirname "$0")/../lib/x11.sh"
start_x
app=$(new_folder)
printf '\r\n2\r\n' >"$app/skyvane.ini" # a message every 1.2 s

launch "$app" 100
background=$LAUNCHED
box='^Skyvane error$'

for round in 1 2; do
    wait_window "$background" "$box" 20
    keys "$WINDOW" Return
    wait_no_window "$background" "$box" 5
    alive "$background" || fail "the background copy ended after its message $round was closed"
done
echo "empty_target: ok"
