#!/usr/bin/env bash
# A settings file too large to hold (a sparse terabyte, or one that grew to it before an
# update) is a message naming the file, and both copies go on; a settings file of 200 MiB of
# entries still works.
source "$(dirname "$0")/../lib/x11.sh"
start_x

# Grown to a terabyte before an update of the background copy.
rotation_setup 20000 40000
launch "$app" 100
background=$LAUNCHED
wait_registered "$background"
truncate -s 1T "$app/skyvane.ini"
expect_message "$background" "Skyvane error" "$app/skyvane.ini" 30
alive "$background" || fail "the background copy ended at a settings file of a terabyte"
cmp -s "$target" "$work/old.bmp" || fail "the target changed without a settings file to go by"
kill_now "$background"

# A settings copy that starts beside it: the message, then the window.
start_background "$app"
background=$BACKGROUND
launch "$app"
settings=$LAUNCHED
wait_window "$settings" "$TITLE_ERROR" 20
shown=$(message_text "$WINDOW")
[[ $shown == *"Could not read the settings file"*"$app/skyvane.ini"*"too large to read"* ]] ||
    fail "the message should name the file and say it is too large; it says: $shown"
keys "$WINDOW" Return
wait_window "$settings" "$TITLE_SETTINGS" 20
alive "$background" || fail "the background copy ended"
kill_now "$settings"
kill_now "$background"
[[ $(stat -c %s "$app/skyvane.ini") == 1099511627776 ]] || fail "the settings file was changed"

# 200 MiB of entries, every one the panorama: the update reads it and copies one.
{
    printf '%s\r\n1\r\n' "$target"
    head -c $((200 << 20)) < <(yes "$panorama"$'\r')
    printf '%s\r\n' "$panorama"
} >"$app/skyvane.ini"
# The last line may be cut: whole lines only.
lines=$(($(wc -l <"$app/skyvane.ini") - 1))
head -n "$lines" "$app/skyvane.ini" >"$work/whole.ini" && mv "$work/whole.ini" "$app/skyvane.ini"
launch "$app" 100
background=$LAUNCHED
wait_for 120 "the target updated from a settings file of 200 MiB" cmp -s "$target" "$panorama"
alive "$background" || fail "the background copy ended"
echo "huge_settings: ok"
