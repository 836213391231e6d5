#!/usr/bin/env bash
# A program folder that cannot be written: the background copy starts and keeps running, and a
# failed Save and Exit keeps the settings window and every edit until saving works again.
source "$(dirname "$0")/../lib/x11.sh"
private_mounts "$@"
start_x
title=$TITLE_SETTINGS
box=$TITLE_ERROR

# No settings file, and none can be made.
empty=$work/empty
mount_tmpfs "$empty" 64m
copy_program "$empty"
mount -o remount,ro "$empty"
start_background "$empty"
background=$BACKGROUND
sleep 1
alive "$background" || fail "the background copy ended in a read-only folder without settings"
launch "$empty"
settings=$LAUNCHED
expect_message "$settings" "Skyvane error" "Could not create the settings file"
wait_window "$settings" "$title"
alive "$background" || fail "the background copy ended"

# A settings file that can be read but not replaced.
app=$work/app
mount_tmpfs "$app" 64m
copy_program "$app"
printf '/aw/fall_day1.bmp\r\n10\r\n/p/a.bmp\r\n' >"$app/skyvane.ini"
saved=$(cat "$app/skyvane.ini")
mount -o remount,ro "$app"
start_background "$app"
background=$BACKGROUND
start_settings "$app"
settings=$SETTINGS
main=$WINDOW

keys "$main" ctrl+a # the window opens with the focus in the interval box
xdotool type 25
keys "$main" alt+s
wait_window "$settings" "$box" 5
keys "$WINDOW" Return
wait_no_window "$settings" "$box" 5
alive "$settings" || fail "a failed Save and Exit ended the program"
[[ -n $(windows_of "$settings" "$title") ]] || fail "a failed Save and Exit closed the window"
[[ $(cat "$app/skyvane.ini") == "$saved" ]] || fail "a failed save changed skyvane.ini"

# The cause mended, the same window saves what was typed before the failure.
mount -o remount,rw "$app"
press_until_exit "$settings" "$main" alt+s
[[ $(sed -n 2p "$app/skyvane.ini" | tr -d '\r') == 25 ]] ||
    fail "the edit was lost: line 2 is '$(sed -n 2p "$app/skyvane.ini")'"
alive "$background" || fail "the background copy ended"
echo "readonly_folder: ok"
