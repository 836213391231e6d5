#!/usr/bin/env bash
# Under an XSMP session manager: no copy asks to be restarted (the start-at-login entry is the
# one way in); logging out asks the settings copy "Do you want to save changes?", where Cancel
# refuses the logout and No ends the copy; the background copy ends without a word.
source "$(dirname "$0")/../lib/x11.sh"
: "${SESSION_MANAGER_TOOL:?set SESSION_MANAGER_TOOL to the built session_manager}"
start_x

log=$work/session.log
mkfifo "$work/commands"
"$SESSION_MANAGER_TOOL" <"$work/commands" >"$log" &
started+=($!)
exec 7>"$work/commands"
wait_for 10 "the session manager listening" grep -q '^SESSION_MANAGER=' "$log"
export SESSION_MANAGER=$(sed -n 's/^SESSION_MANAGER=//p' "$log")
tell() { echo "$1" >&7; }
seen() { grep -qE "$1" "$log"; }
count() { grep -cE "$1" "$log" || true; }

app=$(new_folder)
start_background "$app"
background=$BACKGROUND
start_settings "$app"
settings=$SETTINGS
main=$WINDOW
wait_for 10 "both copies registered with the session manager" eval '[[ $(count "^registered ") -eq 2 ]]'

# A checkpoint: every copy says how it wants to be restarted, and none wants to be.
tell save
wait_for 10 "both copies saved" eval '[[ $(count "^save-done ") -eq 2 ]]'
hints=$(sed -n 's/^property \([0-9]*\) RestartStyleHint /\1 /p' "$log")
[[ $(wc -l <<<"$hints") -eq 2 ]] || fail "not every copy sent its restart style: $hints"
# 3 is SmRestartNever; 0 would be SmRestartIfRunning, which restores the copy at the next login.
while read -r client hint; do
    [[ $hint == 3 ]] || fail "client $client asks to be restarted (restart style $hint)"
done <<<"$hints"

# Logging out: the question; Cancel refuses the logout and both copies stay.
tell logout
wait_window "$settings" "$TITLE_EXIT" 10
keys "$WINDOW" Escape
wait_for 10 "the logout refused" seen '^shutdown-cancelled$'
wait_no_window "$settings" "$TITLE_EXIT" 5
sleep 0.5
alive "$settings" || fail "the settings copy ended although the logout was refused"
alive "$background" || fail "the background copy ended although the logout was refused"
[[ -n $(windows_of "$settings" "$TITLE_SETTINGS") ]] || fail "the settings window closed"
! seen '^die ' || fail "the session manager was told to end the session after a refusal"

# Logging out again; No ends the settings copy, and the background copy ends with the session.
tell logout
wait_window "$settings" "$TITLE_EXIT" 10
press_until_exit "$settings" "$WINDOW" alt+n
wait_exit "$background" 10
[[ -z $(windows_of "$background" '.') ]] || fail "the background copy showed a window on logout"
echo "session: ok"
