#!/usr/bin/env bash
# Under an XSMP session manager that lets in only clients with its ICE cookie, as xsm does: no
# copy asks to be restarted (the start-at-login entry is the one way in); a checkpoint asks
# nothing; logging out asks the settings copy "Do you want to save changes?", where Cancel
# refuses the logout and No ends the copy; the background copy ends without a word. A logout
# that allows no question (interaction "None" or "Errors", or the manager's system-shutdown path
# on SIGTERM) ends both copies without one, and nothing asks after DIE.
source "$(dirname "$0")/../lib/x11.sh"
: "${SESSION_MANAGER_TOOL:?set SESSION_MANAGER_TOOL to the built session_manager}"
start_x

start_session_manager
log=$SESSION_LOG
manager=$SESSION_MANAGER_PID
tell() { session_command "$1"; }
seen() { grep -qE "$1" "$log"; }
count() { grep -cE "$1" "$log" || true; }

app=$(new_folder)
start_background "$app"
background=$BACKGROUND
start_settings "$app"
settings=$SETTINGS
main=$WINDOW
wait_for 10 "both copies registered with the session manager" eval '[[ $(count "^registered ") -eq 2 ]]'

# A checkpoint, which allows interaction but leaves the session running: every copy says how
# it wants to be restarted, and none wants to be; nothing is asked.
tell save
wait_for 10 "both copies saved" eval '[[ $(count "^save-done ") -eq 2 ]]'
sleep 0.5
[[ -z $(windows_of "$settings" "$TITLE_EXIT") ]] || fail "a checkpoint asked whether to save"
! seen '^interact-request ' || fail "a copy asked to interact at a checkpoint"
alive "$settings" || fail "the settings copy ended at a checkpoint"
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

# A pair of copies in a fresh folder; waits until both are registered.
new_pair() {
    local before
    before=$(count "^registered ")
    app=$(new_folder "$1")
    start_background "$app"
    background=$BACKGROUND
    start_settings "$app"
    settings=$SETTINGS
    wait_for 10 "both new copies registered" eval '[[ $(count "^registered ") -eq $((before + 2)) ]]'
}
# Both copies end, and the settings copy never shows the question on the way.
ends_without_question() {
    local i
    for i in $(seq 100); do
        [[ -z $(windows_of "$settings" "$TITLE_EXIT") ]] || fail "$1 asked whether to save"
        ! alive "$settings" && ! alive "$background" && return 0
        sleep 0.1
    done
    fail "$1 left a copy running (settings: $(alive "$settings" && echo running || echo ended), background: $(alive "$background" && echo running || echo ended))"
}

# Logouts that allow no question, or only about errors: the copies end with the session.
for style in none errors; do
    new_pair "app-$style"
    dies=$(count "^die ")
    tell "logout-$style"
    wait_for 10 "the session told to die after a logout without interaction ($style)" \
        eval '[[ $(count "^die ") -ge $((dies + 2)) ]]'
    ends_without_question "a logout with interaction style $style"
done

# The manager's system-shutdown path: SIGTERM, then a fast save without interaction and DIE.
new_pair app-shutdown
kill -TERM "$manager"
ends_without_question "a system shutdown"
wait_exit "$manager" 10
echo "session: ok"
