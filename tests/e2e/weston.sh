#!/usr/bin/env bash
# Under weston, whose windows Qt decorates itself with minimize, maximize and close buttons on
# every window: maximize on the settings window, on About and on the Exit question ends no copy
# (weston ends a client whose window keeps its size in the maximized state), and each window
# is back at its drawn size afterwards; minimize on About closes it rather than leave the
# settings window blocked behind a window nobody can bring back.
source "$(dirname "$0")/../lib/weston.sh"
start_weston
export XDG_RUNTIME_DIR=$work/runtime
app=$(new_folder)
launch "$app"
background=$LAUNCHED
wait_registered "$background"
(cd "$app" && exec ./skyvane 2>"$work/settings.err") &
LAUNCHED=$!
started+=("$LAUNCHED")
settings=$LAUNCHED
weston_wait_window "$settings" 'Skyvane v1.0'

width_of() { local x0 y0 x1 y1; read -r x0 y0 x1 y1 <<<"$(weston_frame "$1" "$2")"; echo $((x1 - x0))x$((y1 - y0)); }
# maximize_keeps TITLE: the maximize button of that window ends nothing and leaves it as drawn.
maximize_keeps() {
    local title=$1 drawn
    drawn=$(width_of "$settings" "$title")
    click_title_button "$settings" "$title" maximize
    sleep 1.5
    alive "$settings" || fail "maximize on '$title' ended the settings copy: $(grep -i error "$work/settings.err" | tail -n 2)"
    wait_for 5 "'$title' back at its drawn size $drawn" eval '[[ $(width_of "$settings" "$title") == "$drawn" ]]'
}

maximize_keeps 'Skyvane v1.0'

# About, through its button's key.
click_title_button "$settings" 'Skyvane v1.0' title
weston_opens "$settings" 'About Inkvane' alt+b
maximize_keeps 'About Inkvane'
weston_keys alt+o
wait_for 10 "About closed" eval '! weston_has_window "$settings" "About Inkvane"'

# Minimize: a minimized window cannot be shown again on Wayland, so About closes, and the
# settings window takes clicks and keys again. (A fresh About: the maximize click's release
# fell on the grown window, and Qt's title bar would take the next click for that release.)
click_title_button "$settings" 'Skyvane v1.0' title
weston_opens "$settings" 'About Inkvane' alt+b
sleep 0.5
click_title_button "$settings" 'About Inkvane' minimize
wait_for 10 "About closed by its minimize button" eval '! weston_has_window "$settings" "About Inkvane"'
alive "$settings" || fail "minimize on About ended the settings copy"
click_title_button "$settings" 'Skyvane v1.0' title
weston_opens "$settings" 'About Inkvane' alt+b
weston_keys alt+o
wait_for 10 "About closed" eval '! weston_has_window "$settings" "About Inkvane"'

# The Exit question, through the settings window's close button. A close while About is still
# on its way out is not taken, so the button is clicked again when no question comes.
for attempt in 1 2 3; do
    click_title_button "$settings" 'Skyvane v1.0' close
    for _ in $(seq 30); do
        weston_has_window "$settings" Exit && break 2
        sleep 0.1
    done
done
weston_wait_window "$settings" Exit
maximize_keeps Exit
weston_keys Escape
wait_for 10 "the Exit question answered" eval '! weston_has_window "$settings" Exit'
alive "$settings" || fail "Cancel ended the settings copy"
alive "$background" || fail "the background copy ended"
echo "weston: ok"
