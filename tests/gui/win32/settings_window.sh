#!/usr/bin/env bash
# The settings window of skyvane.exe under Wine: values as bytes of code page 1252 through
# Save and Exit, Add through the Open dialog, Remove, Update Now, the close question, a failed
# update's message and a typed character that the code page cannot hold.
source "$(dirname "$0")/lib.sh"
start_wine

mkdir -p "$work/cache" "$work/pictures"
head -c 70000 /dev/urandom >"$work/pictures/sunset.bmp"
head -c 5000 /dev/urandom >"$work/cache/fall_day1.bmp"
target=$(winpath "$work/cache/fall_day1.bmp")
sunset=$(winpath "$work/pictures/sunset.bmp")
app=$(win_folder app)
win_background "$app"

# Bytes that no code page conversion may touch: an "ü" of code page 1252 and a lone 0xFF.
settings_file "$target" " 7" "$sunset" "$(printf 'Z:\\M\xfcnchen\xff.bmp')"
cp "$app/skyvane.ini" "$work/written.ini"
win_settings "$app"
[[ $(entries) == "$(printf '%s\n%s\nselected 0' "$sunset" 'Z:\Münchenÿ.bmp')" ]] ||
    fail "List1 should show both entries, the first selected; it shows: $(entries)"
[[ $(text_of "$ID_TEXT1") == "$target" ]] || fail "Text1 should show the target: $(text_of "$ID_TEXT1")"
wkeys "$WINDOW" alt+s
wait_exit "$SETTINGS" 20
cmp -s "$app/skyvane.ini" "$work/written.ini" ||
    fail "Save and Exit without edits should leave the file byte for byte: $(od -c "$app/skyvane.ini" | head)"

# Update Now copies the one entry over the target, saved or not.
settings_file "$target" "10" "$sunset"
win_settings "$app"
wkeys "$WINDOW" alt+u
wait_for 10 "the target a copy of the panorama" cmp -s "$work/cache/fall_day1.bmp" "$work/pictures/sunset.bmp"

# Add through the Open dialog, with a name that does not exist yet: after the selected entry,
# and selected.
wkeys "$WINDOW" alt+a
wait_window "$SETTINGS" "$TITLE_OPEN" 20
dialog=$WINDOW
paste "$dialog" "$(winpath "$work/pictures")\\Münich.bmp"
wkeys "$dialog" Return
wait_no_window "$SETTINGS" "$TITLE_OPEN"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
expected=$(printf '%s\n%s\\Münich.bmp\nselected 1' "$sunset" "$(winpath "$work/pictures")")
wait_for 10 "the new entry after the selected one, selected" eval '[[ $(entries) == "$expected" ]]'
# Cancel in the dialog changes nothing.
wkeys "$WINDOW" alt+a
wait_window "$SETTINGS" "$TITLE_OPEN" 20
wkeys "$WINDOW" Escape
wait_no_window "$SETTINGS" "$TITLE_OPEN"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
[[ $(entries) == "$expected" ]] || fail "a cancelled dialog changed List1: $(entries)"
wkeys "$WINDOW" alt+r
wait_for 10 "Remove taking out the selected entry" eval '[[ $(entries) == "$(printf "%s\nselected 0" "$sunset")" ]]'

# Typed and pasted text reaches the file in code page 1252: "ü" as byte FC.
click_control "$ID_TEXT1"
wkeys "$WINDOW" End shift+Home
paste "$WINDOW" "$(winpath "$work/cache")\\Zürich.bmp"
wait_for 10 "Text1 showing the pasted path" eval '[[ $(text_of "$ID_TEXT1") == *Zürich.bmp ]]'
# A character code page 1252 cannot hold is refused with a message, and the text stays.
click_control "$ID_TEXT3"
wkeys "$WINDOW" End
paste "$WINDOW" "Ω"
wmessage "$SETTINGS" "Skyvane error" "cannot store"
wkeys "$WINDOW" Return
wait_no_window "$SETTINGS" "^Skyvane error$"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
[[ $(text_of "$ID_TEXT3") == 10 ]] || fail "Text3 should keep 10 after the refused text: $(text_of "$ID_TEXT3")"
click_control "$ID_TEXT3"
wkeys "$WINDOW" End BackSpace BackSpace 5
wait_for 10 "Text3 showing 5" eval '[[ $(text_of "$ID_TEXT3") == 5 ]]'

# The close question: Cancel keeps the window and its edits, Yes saves and ends.
wkeys "$WINDOW" alt+F4
wmessage "$SETTINGS" Exit "Do you want to save changes?"
wkeys "$WINDOW" Escape
wait_no_window "$SETTINGS" "^Exit$"
alive "$SETTINGS" || fail "Cancel in the close question ended the settings copy"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
[[ $(text_of "$ID_TEXT3") == 5 ]] || fail "Cancel should keep the edits: Text3 shows $(text_of "$ID_TEXT3")"
wkeys "$WINDOW" alt+F4
wmessage "$SETTINGS" Exit "Do you want to save changes?"
wkeys "$WINDOW" y
wait_exit "$SETTINGS" 20
printf '%s\\Z\xfcrich.bmp\r\n5\r\n%s\r\n' "$(winpath "$work/cache")" "$sunset" >"$work/expected.ini"
cmp -s "$app/skyvane.ini" "$work/expected.ini" ||
    fail "Yes should save the edits, ü as byte FC, every line ending in CR LF: $(od -c "$app/skyvane.ini")"

# No ends without saving.
win_settings "$app"
click_control "$ID_TEXT3"
wkeys "$WINDOW" End BackSpace 9
wkeys "$WINDOW" alt+F4
wmessage "$SETTINGS" Exit "Do you want to save changes?"
wkeys "$WINDOW" n
wait_exit "$SETTINGS" 20
cmp -s "$app/skyvane.ini" "$work/expected.ini" || fail "No should leave the settings file as it was"

# A failed update says why, and an empty target has its own message.
settings_file "$(winpath "$work/no such folder")\\fall_day1.bmp" 10 "$sunset"
win_settings "$app"
wkeys "$WINDOW" alt+u
wmessage "$SETTINGS" "Update failed..." "does not exist"
wkeys "$WINDOW" Return
wait_no_window "$SETTINGS" "$TITLE_UPDATE_FAILED"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
click_control "$ID_TEXT1"
wkeys "$WINDOW" End shift+Home Delete
wait_for 10 "Text1 empty" eval '[[ -z $(text_of "$ID_TEXT1") ]]'
wkeys "$WINDOW" alt+u
wmessage "$SETTINGS" "No Signature file specified..." "Please specify a textures folder..."
wkeys "$WINDOW" Return
wait_no_window "$SETTINGS" "^No Signature file specified...$"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
wkeys "$WINDOW" alt+c
wait_exit "$SETTINGS" 20
alive "$BACKGROUND" || fail "the background copy should still run"
echo "settings_window: pass"
