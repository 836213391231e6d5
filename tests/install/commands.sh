#!/usr/bin/env bash
# The installed commands with real windows on a private X server. The menu entry opens the
# settings window whether or not the background copy runs, and starts that copy when none does,
# and its window carries the entry's WM_CLASS; its action "Stop Skyvane" is skyvane-stop;
# the login entry starts only the hidden copy. skyvane-stop ends the hidden copy at once and
# asks a settings window to close: its save question comes up, waiting until an open dialog is
# closed; a second stop, or the end of the display, ends the window without it.
source "$(dirname "$0")/../lib/x11.sh"
source "$(dirname "$0")/lib.sh"
start_x

prefix=$work/prefix
install_into "$prefix"
ini=$prefix/lib/skyvane/skyvane.ini
# Hand-edited lines end in LF alone; the program writes CR LF, which tells a save.
printf '%s\n10\n%s\n' "$work/fall_day1.bmp" "$work/sky.bmp" >"$ini"
handwritten=$(cat "$ini")

# run_entry FILE: starts what the desktop entry FILE starts, as a desktop would; sets LAUNCHED.
run_entry() {
    local exec
    exec=$(sed -n 's/^Exec=//p' "$1")
    (cd "$work" && eval "exec $exec") &
    LAUNCHED=$!
    started+=("$LAUNCHED")
}
# A copy that the launcher started on its own is no child of the test: every copy of the
# install is ended with it, found as skyvane-stop finds them.
trap 'for pid in $(copies_of "$prefix" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done; cleanup' EXIT
copies() { copies_of "$prefix"; }
count_copies() { copies | grep -c . || true; }
stop_all() {
    local pid
    for pid in $(copies); do kill_now "$pid"; done
    wait_for 10 "no copy of the install left" eval '[[ $(count_copies) -eq 0 ]]'
}
menu=$prefix/share/applications/io.github.skyvane.skyvane.desktop
login=$prefix/share/skyvane/skyvane-autostart.desktop

# The command of the menu entry's action ACTION (the desktop's right-click menu).
action_exec() {
    awk -v group="[Desktop Action $2]" '/^\[/ { on = $0 == group; next }
        on && sub(/^Exec=/, "") { print; exit }' "$1"
}

# The menu with no copy running: the background copy starts, then the settings window.
run_entry "$menu"
wait_window "$LAUNCHED" "$TITLE_SETTINGS"
# The desktop ties the window to its menu entry by WM_CLASS.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$menu")
[[ -n $wmclass ]] || fail "the menu entry has no StartupWMClass"
seen=$(xprop -id "$WINDOW" WM_CLASS)
[[ $seen == *" = \"$wmclass\", "* ]] || fail "the window's WM_CLASS is not the entry's $wmclass: $seen"
[[ $(count_copies) -eq 2 ]] || fail "the menu should start the background copy and the window; $(count_copies) copies run"
for pid in $(copies); do
    [[ $pid == "$LAUNCHED" ]] || background=$pid
done
[[ -z $(windows_of "$background" "$TITLE_SETTINGS") ]] || fail "the background copy the menu started shows a window"
# The menu again, with the background copy running: one more window, no second background.
run_entry "$menu"
wait_window "$LAUNCHED" "$TITLE_SETTINGS"
[[ $(count_copies) -eq 3 ]] || fail "the second menu click should add one window; $(count_copies) copies run"
# The login entry while a copy runs starts nothing.
run_entry "$login"
wait_exit "$LAUNCHED" 10
[[ $(count_copies) -eq 3 ]] || fail "the login entry started a copy beside running ones"
# The background copy dies with two settings windows open: the menu starts a new one beside
# them, and so does the login entry; plain skyvane keeps the first-copy rule and only adds a
# window.
rotating() { sh "$prefix/lib/skyvane/skyvane-copies" --background "$prefix/lib/skyvane"; }
[[ $(rotating) == "$background" ]] || fail "skyvane-copies --background names $(rotating), not $background"
for entry in menu login plain; do
    kill_now "$(rotating)"
    wait_for 10 "no background copy" eval '[[ -z $(rotating) ]]'
    before=$(count_copies)
    case $entry in
    menu) run_entry "$menu" ;;
    login) run_entry "$login" ;;
    plain) launch "$work" "" "$prefix/bin/skyvane" ;;
    esac
    if [[ $entry == login ]]; then
        wait_registered "$LAUNCHED"
        stays_hidden "$LAUNCHED" "the copy of the login entry"
        [[ $(rotating) == "$LAUNCHED" ]] || fail "the login entry's copy is not the background copy"
    else
        wait_window "$LAUNCHED" "$TITLE_SETTINGS"
    fi
    case $entry in
    menu) expected=$((before + 2)) ;;
    *) expected=$((before + 1)) ;;
    esac
    [[ $(count_copies) -eq $expected ]] || fail "$entry: $expected copies expected, $(count_copies) run"
    if [[ $entry == plain ]]; then
        [[ -z $(rotating) ]] || fail "plain skyvane started a background copy beside a window"
    else
        [[ $(rotating | grep -c .) -eq 1 ]] || fail "$entry: no single background copy: $(rotating)"
        [[ -z $(windows_of "$(rotating)" "$TITLE_SETTINGS") ]] || fail "$entry: the background copy shows a window"
    fi
done
stop_all

# The launcher's command line: a mistake is named, with the way to the usage; -h is the usage.
for words in "--foo" "--settings --foo" "extra" "--settings --background"; do
    status=0
    # shellcheck disable=SC2086 # the words are split on purpose
    said=$("$prefix/bin/skyvane" $words 2>&1 >/dev/null) || status=$?
    [[ $status -eq 2 ]] || fail "skyvane $words: exit $status, not 2"
    case $words in
    *--background) expected="skyvane: one option at most" ;;
    extra) expected="skyvane: unexpected argument 'extra'" ;;
    *) expected="skyvane: unknown option '--foo'" ;;
    esac
    [[ $said == "$expected"$'\n'"Try 'skyvane --help'." ]] || fail "skyvane $words said: $said"
done
"$prefix/bin/skyvane" -h | grep -q -- '-h, --help' || fail "the usage does not name -h"
# Where the background copy cannot start, the menu says why in that copy's own words.
status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/skyvane" --settings 2>&1) || status=$?
[[ $status -eq 1 && $said == *"needs a graphical session"* ]] || fail "without a display the menu said (exit $status): $said"
[[ $(count_copies) -eq 0 ]] || fail "a copy runs without a display"
# The login entry with no copy running: one hidden copy, and no window.
run_entry "$login"
background=$LAUNCHED
wait_registered "$background"
stays_hidden "$background" "the copy of the login entry"
[[ $(count_copies) -eq 1 ]] || fail "the login entry should start one copy; $(count_copies) run"

# skyvane-stop with the background copy and a settings window: the hidden copy ends at once,
# the window asks whether to save; No ends it and keeps the file as it was.
run_entry "$menu"
settings=$LAUNCHED
wait_window "$settings" "$TITLE_SETTINGS"
said=$("$prefix/bin/skyvane-stop")
[[ $said == *"1 copy ended."*"1 settings window was asked to close"* ]] || fail "skyvane-stop said: $said"
! alive "$background" || fail "the background copy did not end at once"
wait_window "$settings" "$TITLE_EXIT" 10
press_until_exit "$settings" "$WINDOW" alt+n
[[ $(cat "$ini") == "$handwritten" ]] || fail "No on the question of skyvane-stop changed skyvane.ini"

# Cancel keeps the window, and the next stop asks again; Yes then saves and ends.
run_entry "$menu"
settings=$LAUNCHED
wait_window "$settings" "$TITLE_SETTINGS"
main=$WINDOW
# The menu entry's "Stop Skyvane" is skyvane-stop.
[[ $(sed -n 's/^Name=//p' "$menu" | sed -n 2p) == "Stop Skyvane" ]] || fail "the menu entry's action is not named Stop Skyvane"
(eval "exec $(action_exec "$menu" stop)") >/dev/null
wait_window "$settings" "$TITLE_EXIT" 10
keys "$WINDOW" Escape
wait_no_window "$settings" "$TITLE_EXIT" 5
sleep 0.5
alive "$settings" || fail "Cancel on the question of skyvane-stop ended the window"
"$prefix/bin/skyvane-stop" >/dev/null
wait_window "$settings" "$TITLE_EXIT" 10
press_until_exit "$settings" "$WINDOW" alt+y
[[ $(cat "$ini") == $(printf '%s\r\n10\r\n%s\r' "$work/fall_day1.bmp" "$work/sky.bmp") ]] ||
    fail "Yes on the question of skyvane-stop did not save: $(od -c "$ini" | head -n 5)"
printf '%s' "$handwritten" >"$ini"
stop_all

# A dialog that is open holds the close request back until it is closed, as it holds clicks.
run_entry "$menu"
settings=$LAUNCHED
wait_window "$settings" "$TITLE_SETTINGS"
main=$WINDOW
keys "$main" alt+h
wait_window "$settings" "$TITLE_HELP" 10
help=$WINDOW
"$prefix/bin/skyvane-stop" >/dev/null
sleep 1
[[ -z $(windows_of "$settings" "$TITLE_EXIT") ]] || fail "the question came up over an open Help window"
alive "$settings" || fail "skyvane-stop ended a window whose Help was open"
keys "$help" alt+t
wait_no_window "$settings" "$TITLE_HELP" 5
wait_window "$settings" "$TITLE_EXIT" 10
# A second stop while the question is up ends the copy without saving.
"$prefix/bin/skyvane-stop" >/dev/null
wait_exit "$settings" 10
[[ $(cat "$ini") == "$handwritten" ]] || fail "a second skyvane-stop saved skyvane.ini"
stop_all

# The end of the display ends a settings window as it ends any X client.
run_entry "$menu"
settings=$LAUNCHED
wait_window "$settings" "$TITLE_SETTINGS"
background=$(copies | grep -vx "$settings")
kill -TERM "${started[0]}" # the X server
wait_exit "$settings" 10
wait_exit "$background" 10
echo "install_commands: ok"
