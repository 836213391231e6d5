#!/usr/bin/env bash
# Alt+H and Alt+B open the Help and About windows of the settings copy; their buttons close them.
source "$(dirname "$0")/lib.sh"
start_x
app=$(new_folder)
start_background "$app"
start_settings "$app"
settings=$SETTINGS
main=$WINDOW

for pair in 'alt+h:^Help$:alt+t' 'alt+b:^About Inkvane$:alt+o'; do
    IFS=: read -r open title close <<<"$pair"
    keys "$main" "$open"
    wait_window "$settings" "$title" 5
    keys "$WINDOW" "$close"
    wait_no_window "$settings" "$title" 5
done
alive "$settings" || fail "the settings copy ended"
echo "help_about: ok"
