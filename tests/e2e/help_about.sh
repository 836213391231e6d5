#!/usr/bin/env bash
# Alt+H and Alt+B open the Help and About windows of the settings copy; their buttons close them.
source "$(dirname "$0")/../lib/x11.sh"
start_x
app=$(new_folder)
start_background "$app"
start_settings "$app"
settings=$SETTINGS
main=$WINDOW

for keys_and_title in "alt+h alt+t $TITLE_HELP" "alt+b alt+o $TITLE_ABOUT"; do
    read -r open close title <<<"$keys_and_title"
    keys "$main" "$open"
    wait_window "$settings" "$title" 5
    keys "$WINDOW" "$close"
    wait_no_window "$settings" "$title" 5
done
alive "$settings" || fail "the settings copy ended"
echo "help_about: ok"
