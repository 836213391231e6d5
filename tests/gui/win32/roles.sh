#!/usr/bin/env bash
# The roles of skyvane.exe under Wine: the first copy of a folder stays hidden, the next one
# shows the settings window as drawn with the focus on Text3, and a copy in another folder is
# a background copy of its own.
source "$(dirname "$0")/lib.sh"
start_wine

app=$(win_folder app)
win_background "$app"
stays_hidden "$BACKGROUND" "the first copy"
[[ ! -s $app/skyvane.ini ]] || fail "the settings file should be created empty"

win_settings "$app"
read -r width height < <(inspect inner 'Skyvane v1.0')
[[ "$width $height" == "382 246" ]] ||
    fail "the settings window's inner area should be 5736 x 3696 twips (382 x 246 pixels); it is $width x $height"
wait_focus "$ID_TEXT3"
[[ $(control "$ID_TEXT3" | cut -d' ' -f8-) == 10 ]] || fail "Text3 should show 10: $(control "$ID_TEXT3")"
[[ $(control "$ID_TEXT1" | cut -d' ' -f8-) == "" ]] ||
    fail "Text1 should be empty after reading an empty settings file: $(control "$ID_TEXT1")"

# Each control at its drawn place, in twips, rounded to pixels at 96 dpi.
drawn="
Edit $ID_TEXT3 1680 3324 732 300
ListBox $ID_LIST1 108 276 5484 1776
Button $ID_COMMAND4 4584 2580 972 396
Button $ID_COMMAND7 1320 2112 1128 360
Button $ID_COMMAND8 2568 2112 1128 360
Button $ID_COMMAND6 96 2112 1116 360
Button $ID_COMMAND5 4572 2112 984 360
Button $ID_COMMAND2 3168 3240 1164 372
Button $ID_COMMAND3 4560 3240 1008 372
Edit $ID_TEXT1 120 2856 3840 288
Button $ID_COMMAND1 4044 2856 312 288"
px() { echo $((($1 * 96 + 720) / 1440)); }
seen=$(inspect controls 'Skyvane v1.0')
while read -r class id left top w h; do
    [[ -n $class ]] || continue
    want="$class 1 $(px "$left") $(px "$top") $(px "$w") $(px "$h")"
    line=$(awk -v id="$id" '$2 == id' <<<"$seen")
    read -r sclass _ visible sleft stop sw sh _ <<<"$line"
    [[ "$sclass $visible $sleft $stop $sw $sh" == "$want" ]] ||
        fail "control $id should be (class, visible, left, top, width, height) $want; seen: $line"
done <<<"$drawn"
for caption in "Panorama Files:" "Path of panorama file (usually fall_day1.bmp):" "Time interval (mins):" \
    "&Update Now" "A&bout..." "&Help..." "&Add" "&Remove" "..." "&Save and Exit" "&Cancel"; do
    grep -qF " $caption" <<<"$seen" || fail "no control says '$caption'"
done

# The drawn tab order, from Text3 on.
for id in "$ID_LIST1" "$ID_COMMAND4" "$ID_COMMAND7" "$ID_COMMAND8" "$ID_COMMAND6" \
    "$ID_COMMAND5" "$ID_COMMAND2" "$ID_COMMAND3" "$ID_TEXT1" "$ID_COMMAND1" "$ID_TEXT3"; do
    wkeys "$WINDOW" Tab
    wait_focus "$id"
done

# Another folder's first copy does not see this folder's copies.
other=$(win_folder other)
win_background "$other"
stays_hidden "$BACKGROUND" "the first copy of another folder"

wkeys "$WINDOW" alt+c
wait_exit "$SETTINGS" 20
alive "$BACKGROUND" || fail "the background copy should outlive the settings window"
echo "roles: pass"
