#!/usr/bin/env bash
# The background copy's rotation under Wine, in the test build whose only difference is a tick
# of 0.6 s instead of a minute: it counts the interval read at start (10 for an empty file),
# re-reads the settings file at the due tick, copies the panorama over the target, and from
# then on follows the saved interval; with no target it says so at every due tick.
source "$(dirname "$0")/lib.sh"
: "${SKYVANE_FAST_TICK:?set SKYVANE_FAST_TICK to the test build with the short tick}"
start_wine

mkdir -p "$work/cache" "$work/pictures"
head -c 4096 /dev/urandom >"$work/cache/fall_day1.bmp"
head -c 300000 /dev/urandom >"$work/pictures/first.bmp"
head -c 200000 /dev/urandom >"$work/pictures/second.bmp"
app=$(win_folder app "$SKYVANE_FAST_TICK")
win_background "$app"
started_at=$SECONDS
settings_file "$(winpath "$work/cache/fall_day1.bmp")" 1 "$(winpath "$work/pictures/first.bmp")"
wait_for 30 "the first update, at the 10th tick" cmp -s "$work/cache/fall_day1.bmp" "$work/pictures/first.bmp"
((SECONDS - started_at >= 5)) ||
    fail "the first update came after $((SECONDS - started_at)) s; the interval read at start is 10 ticks (6 s)"
# The saved interval of 1 now governs: the next update, from the file as it is then, comes
# one tick later.
settings_file "$(winpath "$work/cache/fall_day1.bmp")" 1 "$(winpath "$work/pictures/second.bmp")"
wait_for 10 "the next update, a tick later" cmp -s "$work/cache/fall_day1.bmp" "$work/pictures/second.bmp"
ls "$work/cache" | grep -qv '^fall_day1.bmp$' && fail "files left beside the target: $(ls "$work/cache")"

# No target saved: the tick's message, from the hidden copy, at every due tick.
empty=$(win_folder empty "$SKYVANE_FAST_TICK")
win_background "$empty"
nobody=$BACKGROUND
wmessage "$nobody" "Skyvane error" "Please specify a panorama file location in Skyvane configuration..."
click_message "$WINDOW" "Skyvane error"
wkeys "$WINDOW" Return
wait_no_window "$nobody" "$TITLE_ERROR"
wmessage "$nobody" "Skyvane error" "Please specify a panorama file location in Skyvane configuration..."
click_message "$WINDOW" "Skyvane error"
wkeys "$WINDOW" Return
alive "$nobody" || fail "the background copy ended after its message"
echo "rotation: pass"
