#!/usr/bin/env bash
# The background copy's message under Wine, in the test build with a tick of 0.6 s: it comes
# while the user types into another program, and not one keystroke is lost to it; it shows
# above that program, and a click on it gives it the keyboard.
source "$(dirname "$0")/lib.sh"
: "${SKYVANE_FAST_TICK:?set SKYVANE_FAST_TICK to the test build with the short tick}"
: "${TYPING_PAD:?set TYPING_PAD to the built win32_typing_pad.exe}"
start_wine

(exec wine "$TYPING_PAD") </dev/null >/dev/null 2>&1 &
pad=$!
started+=("$pad")
wait_window "$pad" '^Typing pad$' 30
padWindow=$WINDOW
typed() {
    inspect controls 'Typing pad' | awk '$1 == "Edit"' | cut -d' ' -f8-
}

# An empty folder: no target, so the message comes at the 10th tick, 6 s after the start.
app=$(win_folder app "$SKYVANE_FAST_TICK")
win_background "$app"
xdotool mousemove --window "$padWindow" 30 30
xdotool windowfocus --sync "$padWindow"
[[ -z $(windows_of "$BACKGROUND" "$TITLE_ERROR") ]] || fail "the message came before the typing began"
text=abcdefghijklmnopqrstuvwxyz0123456789wxyz
xdotool type --delay 700 "$text" 2>"$work/typist.log" &
typist=$!
started+=("$typist")
wait_window "$BACKGROUND" "$TITLE_ERROR" 30
message=$WINDOW
alive "$typist" || fail "the typing was over before the message came: $(cat "$work/typist.log")"
wait "$typist" || true
wait_for 10 "the pad holding all 40 characters typed (it holds '$(typed)')" eval '[[ $(typed) == "$text" ]]'
[[ $(inspect foreground) == "Typing pad" ]] ||
    fail "the keyboard should stay with the pad; it is with '$(inspect foreground)'"
# Above the pad: X lists the screen's windows from the top down.
above=$(xwininfo -root -children | awk -v pad="$(printf '0x%x' "$padWindow")" -v box="$(printf '0x%x' "$message")" \
    '$1 == pad { p = NR } $1 == box { b = NR } END { print (b && b < p) ? "yes" : "no" }')
[[ $above == yes ]] || fail "the message should show above the pad: $(xwininfo -root -children)"

# A click on the message's text gives it the keyboard (its program becomes the foreground one):
# Return then answers it, and the pad gets nothing.
click_message "$message" "Skyvane error"
# Without a window manager nobody moves X's focus after a click; Wine routes keys by its own.
wkeys "$message" Return
wait_no_window "$BACKGROUND" "$TITLE_ERROR"
[[ $(typed) == "$text" ]] || fail "the pad got what was meant for the message: $(typed)"
alive "$BACKGROUND" || fail "the background copy ended after its message"
echo "message_focus: pass"
