#!/usr/bin/env bash
# What a screen reader reads in the settings window's text boxes over AT-SPI: at opening, the
# interval as it stands ("10", the caret at its end, nothing selected, one run of text without
# attributes), also in every event that the boxes send while the window opens; the piece of
# text at, before and after the start, the middle and the end of both boxes, for characters,
# words, sentences and lines, answered at once and never by a frozen window; and a screen
# reader's edits of the boxes reach the settings file on save, as typing does.
source "$(dirname "$0")/../lib/x11.sh"
start_screen_reader_desktop
ask() { timeout 120 "$python3" "$(dirname "$0")/atspi_text.py" "$@"; }
app=$(new_folder)
printf '/cache/fall_day1.bmp\r\n10\r\n/pictures/sunset.bmp\r\n' >"$app/skyvane.ini"
start_background "$app"

# The events of the boxes from before the window opens until a few seconds after.
ask - events 8 "$work/listening" >"$work/events" 2>"$work/events.err" &
listener=$!
started+=("$listener")
wait_for 20 "the event listener ready" test -s "$work/listening"
start_settings "$app"
settings=$SETTINGS
main=$WINDOW
wait "$listener" || fail "the event listener failed: $(tail -n 3 "$work/events.err")"
grep -q "^$settings Time object:state-changed:focused 1 " "$work/events" ||
    fail "the interval box should report its focus at opening; the boxes reported:
$(cat "$work/events")"
while read -r line; do
    [[ $line == "$settings Time "* ]] || continue
    [[ $line == *": text='10' caret=2 selections=[] runs=[(0, 2)]" ]] ||
        fail "at opening the interval box should read '10', caret at 2, nothing selected; an event said: $line"
done <"$work/events"

ask "$settings" state >"$work/state" 2>&1 || fail "the boxes could not be read: $(tail -n 3 "$work/state")"
for line in "Path: text='/cache/fall_day1.bmp' caret=20 selections=[] runs=[(0, 20)]" \
    "Time: text='10' caret=2 selections=[] runs=[(0, 2)]"; do
    grep -qxF -- "$line" "$work/state" || fail "a screen reader should read '$line'; it reads:
$(cat "$work/state")"
done

ask "$settings" queries >"$work/queries" 2>&1 ||
    fail "the boxes stopped answering: $(tail -n 2 "$work/queries")"
# The questions that froze the window, and what a screen reader makes of the answers.
for line in \
    "Path WORD_START at 0: '/' 0 1" "Path WORD_END at 0: '/' 0 1" \
    "Path WORD_START at 1: 'cache' 1 6" "Path WORD_START after 1: '/' 6 7" \
    "Path WORD_START at 10: 'fall_day1' 7 16" "Path WORD_START after 10: '.' 16 17" \
    "Path WORD_START at 20: 'bmp' 17 20" "Path WORD_END at 20: 'bmp' 17 20" \
    "Path WORD_START before 20: '.' 16 17" "Path WORD_START after 20: '' -1 -1" \
    "Path SENTENCE_START at 0: '/cache/fall_day1.bmp' 0 20" \
    "Path SENTENCE_END at 20: '/cache/fall_day1.bmp' 0 20" \
    "Path CHAR at 0: '/' 0 1" "Path CHAR at 20: '' -1 -1" "Path CHAR before 20: 'p' 19 20" \
    "Path LINE_START at 20: '/cache/fall_day1.bmp' 0 20" \
    "Time WORD_START at 0: '10' 0 2" "Time WORD_START at 2: '10' 0 2" \
    "Time WORD_END at 2: '10' 0 2" "Time WORD_START before 2: '' -1 -1" \
    "Time SENTENCE_START at 2: '10' 0 2" "Time CHAR at 1: '0' 1 2" \
    "Time LINE_END at 2: '10' 0 2"; do
    grep -qxF -- "$line" "$work/queries" || fail "a screen reader should get $line; it gets:
$(grep -F -- "${line%%:*}:" "$work/queries")"
done

# A screen reader's edits are the user's: they are saved.
ask "$settings" insert Path x || fail "a screen reader could not edit Text1"
ask "$settings" insert Time 5 || fail "a screen reader could not edit Text3"
keys "$main" alt+s
wait_exit "$settings" 10
saved=$(head -n 2 "$app/skyvane.ini" | tr -d '\r' | paste -sd '|')
[[ $saved == "/cache/fall_day1.bmpx|105" ]] ||
    fail "the edits of the screen reader should be saved as '/cache/fall_day1.bmpx|105'; saved: '$saved'"
echo "screen_reader_text: ok"
