#!/usr/bin/env bash
# Under GNOME's session manager (a stand-in on a private session bus): a settings copy holds off
# the logout while its window is open, so that GNOME's logout dialog lists Skyvane with its
# reason; the background copy holds nothing, the hold goes with the settings copy, and where an
# X11 session manager already asks through XSMP no hold is taken, so that the user is asked
# once.
source "$(dirname "$0")/../lib/x11.sh"
: "${SESSION_MANAGER_TOOL:?set SESSION_MANAGER_TOOL to the built session_manager}"
python3=/usr/bin/python3
$python3 -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus and python3-gi are not installed"
start_x
start_session_bus
log=$work/gnome.log
mkfifo "$work/commands"
$python3 "$(dirname "$0")/gnome_session.py" <"$work/commands" >"$log" 2>"$work/gnome.err" &
started+=($!)
exec 7>"$work/commands"
wait_for 10 "GNOME's session manager stand-in on the bus" grep -qx ready "$log"
tell() { echo "$1" >&7; }
seen() { grep -qE "$1" "$log"; }

app=$(new_folder)
start_background "$app"
background=$BACKGROUND
start_settings "$app"
settings=$SETTINGS
wait_for 10 "the settings copy holding off the logout" seen "^inhibit [0-9]+ $settings skyvane 1 "
cookie=$(sed -n "s/^inhibit \([0-9]*\) $settings .*/\1/p" "$log")
! seen "^inhibit [0-9]+ $background " || fail "the background copy holds off the logout"

# The logout dialog lists Skyvane; going back leaves everything as it was.
tell logout
wait_for 10 "the logout held" seen '^logout-held$'
seen '^listed skyvane The settings window is still open' ||
    fail "GNOME's logout dialog would not list Skyvane with its reason: $(cat "$log")"
tell cancel
wait_for 5 "the logout cancelled" seen '^cancelled$'
alive "$settings" || fail "the settings copy ended although the user went back"

# Once the settings window is closed, nothing holds off the logout.
keys "$WINDOW" alt+c
wait_exit "$settings" 10
wait_for 10 "the hold gone with the settings copy" seen "^inhibitor-gone $cookie$"
tell logout
wait_for 10 "a logout that nothing holds off" seen '^logout-free$'

# GNOME on X11 speaks XSMP as well: there the XSMP question is the one.
start_session_manager
start_settings "$app"
settings=$SETTINGS
wait_for 10 "the settings copy registered over XSMP" grep -q '^registered ' "$SESSION_LOG"
sleep 1
! seen "^inhibit [0-9]+ $settings " || fail "a copy that XSMP asks also holds off GNOME's logout"
echo "gnome_logout: ok"
