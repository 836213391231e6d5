#!/usr/bin/env bash
# The settings copy beside a running background copy, driven with real keys: Update Now,
# Save and Exit, Cancel, the close request and its question, and the file dialog. Runs with a
# window manager too (SKYVANE_WM).
source "$(dirname "$0")/../lib/x11.sh"
start_x
title=$TITLE_SETTINGS

app=$(new_folder)
mkdir -p "$work/pictures" "$work/cache"
head -c 50000 /dev/urandom >"$work/pictures/only.bmp"
head -c 50000 /dev/urandom >"$work/pictures/added one.bmp"
target=$work/cache/fall_day1.bmp
saved=$(printf '%s\r\n10\r\n%s\r\n' "$target" "$work/pictures/only.bmp")
printf '%s' "$saved" >"$app/skyvane.ini"
unchanged() { [[ $(cat "$app/skyvane.ini") == "$saved" ]]; }

start_background "$app"
background=$BACKGROUND

# Alt+U copies the listed panorama over the target, and the window stays.
start_settings "$app"
keys "$WINDOW" alt+u
wait_for 5 "target copied by Update Now" cmp -s "$work/pictures/only.bmp" "$target"
alive "$SETTINGS" || fail "Update Now ended the settings copy"

# Alt+C ends at once; nothing is saved.
press_until_exit "$SETTINGS" "$WINDOW" alt+c
unchanged || fail "Cancel changed skyvane.ini"

# A close request brings the Exit question; Escape answers Cancel and the window stays.
start_settings "$app"
close_request "$WINDOW"
wait_window "$SETTINGS" "$TITLE_EXIT" 5
question=$WINDOW
keys "$question" Escape
wait_no_window "$SETTINGS" "$TITLE_EXIT" 5
[[ -n $(windows_of "$SETTINGS" "$title") ]] || fail "Cancel on the Exit question closed the window"
alive "$SETTINGS" || fail "Cancel on the Exit question ended the program"

# Alt+N on the question ends without saving.
wait_window "$SETTINGS" "$title"
close_request "$WINDOW"
wait_window "$SETTINGS" "$TITLE_EXIT" 5
press_until_exit "$SETTINGS" "$WINDOW" alt+n
unchanged || fail "No on the Exit question changed skyvane.ini"

# Add a file through the real file dialog by typing its path, then Alt+S saves it.
start_settings "$app"
main=$WINDOW
keys "$main" alt+a
wait_window "$SETTINGS" '^Select a Panorama File$' 10
dialog=$WINDOW
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 5 "$work/pictures/added one.bmp"
xdotool key Return
wait_no_window "$SETTINGS" '^Select a Panorama File$' 5
press_until_exit "$SETTINGS" "$main" alt+s
expected=$(printf '%s\r\n10\r\n%s\r\n%s\r\n' "$target" "$work/pictures/only.bmp" "$work/pictures/added one.bmp")
[[ $(cat "$app/skyvane.ini") == "$expected" ]] ||
    fail "skyvane.ini after Add and Save: $(od -c "$app/skyvane.ini" | head -n 20)"
[[ $(tail -c 2 "$app/skyvane.ini" | od -An -c | tr -d ' ') == '\r\n' ]] ||
    fail "the last line of skyvane.ini does not end with CR LF"

# Return on the focused "..." button opens the dialog (Shift+Tab walks back from Text3 to it),
# which takes the name of a target that does not exist yet; Alt+S saves it as line 1.
start_settings "$app"
main=$WINDOW
keys "$main" shift+Tab Return
wait_window "$SETTINGS" '^Select a Panorama File$' 10
dialog=$WINDOW
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 5 "$work/cache/new target.bmp"
xdotool key Return
wait_no_window "$SETTINGS" '^Select a Panorama File$' 5
press_until_exit "$SETTINGS" "$main" alt+s
[[ $(head -n 1 "$app/skyvane.ini" | tr -d '\r') == "$work/cache/new target.bmp" ]] ||
    fail "the new target did not reach Text1: line 1 is $(head -n 1 "$app/skyvane.ini")"

alive "$background" || fail "the background copy ended"
echo "settings_window: ok"
