#!/usr/bin/env bash
# Access keys of skyvane.exe under Wine, typed as real keys: a plain letter while a button has
# the focus clicks nothing (the dialog manager would take it for the access key of "&Cancel",
# "&Save and Exit", "&Remove" and the others), in the settings window, Help and About alike;
# Alt with the same letter clicks its button, from a button and from a text box.
source "$(dirname "$0")/lib.sh"
start_wine

mkdir -p "$work/cache" "$work/pictures"
head -c 9000 /dev/urandom >"$work/pictures/sunset.bmp"
head -c 8000 /dev/urandom >"$work/pictures/moon.bmp"
head -c 5000 /dev/urandom >"$work/cache/fall_day1.bmp"
cp "$work/cache/fall_day1.bmp" "$work/old.bmp"
sunset=$(winpath "$work/pictures/sunset.bmp")
moon=$(winpath "$work/pictures/moon.bmp")
app=$(win_folder app)
win_background "$app"
settings_file "$(winpath "$work/cache/fall_day1.bmp")" 10 "$sunset" "$moon"
cp "$app/skyvane.ini" "$work/saved.ini"
win_settings "$app"
settings=$WINDOW
both=$(printf '%s\n%s\nselected 0' "$sunset" "$moon")

# only_settings_window: the settings copy shows its window and no other (no Open dialog, Help,
# About or message).
only_settings_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        [[ $(xdotool getwindowpid "$w" 2>/dev/null) == "$SETTINGS" && $w != "$settings" ]] &&
            fail "a window '$(xdotool getwindowname "$w")' opened"
    done
    return 0
}

# From Text3, the drawn order reaches "A&bout..." (Command7) after List1 and "&Remove".
wkeys "$settings" Tab Tab Tab
wait_focus "$ID_COMMAND7"
for letter in u b h a r s c; do
    # Tab after the letter is the mark that the letter has been handled: a window the letter
    # opened would take it, and a copy the letter ended shows no focus at all.
    wkeys "$settings" "$letter" Tab
    wait_focus "$ID_COMMAND8"
    alive "$SETTINGS" || fail "'$letter' on a button ended the settings copy"
    only_settings_window
    [[ $(entries) == "$both" ]] || fail "'$letter' on a button changed List1: $(entries)"
    cmp -s "$work/cache/fall_day1.bmp" "$work/old.bmp" || fail "'$letter' on a button updated the target"
    cmp -s "$app/skyvane.ini" "$work/saved.ini" || fail "'$letter' on a button wrote the settings file"
    wkeys "$settings" shift+Tab
    wait_focus "$ID_COMMAND7"
done

# Alt with the letter, from the same button.
wkeys "$settings" alt+u
updated() {
    cmp -s "$work/cache/fall_day1.bmp" "$work/pictures/sunset.bmp" ||
        cmp -s "$work/cache/fall_day1.bmp" "$work/pictures/moon.bmp"
}
wait_for 10 "Alt+U updating the target" updated

# Help opens on its tabs (id 102); Tab goes to Thanks (101). A plain "t" there does nothing
# (Tab then moves back to the tabs); Alt+T closes it.
wkeys "$settings" alt+h
wait_window "$SETTINGS" '^Help$' 20
help=$WINDOW
wkeys "$help" Tab
wait_for 10 "Tab moving from the tabs to Thanks in Help" eval '[[ $(inspect focus Help) == 101 ]]'
wkeys "$help" t Tab
wait_for 10 "Tab moving from Thanks to the tabs in Help" eval '[[ $(inspect focus Help) == 102 ]]'
wkeys "$help" alt+t
wait_no_window "$SETTINGS" '^Help$'

# About: a plain "o" on OK does nothing. Its one button gives no Tab to wait on, so Space is
# held down on OK: once OK shows pushed in, "o" has been handled; letting Space go clicks it.
wkeys "$settings" alt+b
wait_window "$SETTINGS" '^About Inkvane$' 20
about=$WINDOW
wkeys "$about" o
xdotool keydown space
wait_for 10 "OK of About pushed in by Space" eval '[[ $(inspect pushed "About Inkvane") == 101 ]]'
xdotool keyup space
wait_no_window "$SETTINGS" '^About Inkvane$'
wkeys "$settings" alt+b
wait_window "$SETTINGS" '^About Inkvane$' 20
wkeys "$WINDOW" alt+o
wait_no_window "$SETTINGS" '^About Inkvane$'

wait_window "$SETTINGS" "$TITLE_SETTINGS"
wkeys "$settings" alt+a
wait_window "$SETTINGS" "$TITLE_OPEN" 20
wkeys "$WINDOW" Escape
wait_no_window "$SETTINGS" "$TITLE_OPEN"
wait_window "$SETTINGS" "$TITLE_SETTINGS"
wkeys "$settings" alt+r
wait_for 10 "Alt+R removing the selected entry" eval '[[ $(entries) == "$(printf "%s\nselected 0" "$moon")" ]]'

# Alt+S from Text3, after an edit there: saved, and the copy ends.
click_control "$ID_TEXT3"
wkeys "$settings" End BackSpace BackSpace 7
wait_for 10 "Text3 showing 7" eval '[[ $(text_of "$ID_TEXT3") == 7 ]]'
wkeys "$settings" alt+s
wait_exit "$SETTINGS" 20
[[ $(sed -n 2p "$app/skyvane.ini") == $'7\r' ]] ||
    fail "Alt+S should save Text3: line 2 is $(sed -n 2p "$app/skyvane.ini" | od -c)"
cp "$app/skyvane.ini" "$work/saved.ini"

# Alt+C from a button ends without saving.
win_settings "$app"
settings=$WINDOW
click_control "$ID_TEXT3"
wkeys "$settings" End BackSpace 9 Tab
wait_focus "$ID_LIST1"
wkeys "$settings" Tab
wait_focus "$ID_COMMAND4"
wkeys "$settings" alt+c
wait_exit "$SETTINGS" 20
cmp -s "$app/skyvane.ini" "$work/saved.ini" || fail "Alt+C should save nothing"
alive "$BACKGROUND" || fail "the background copy should still run"
echo "access_keys: pass"
