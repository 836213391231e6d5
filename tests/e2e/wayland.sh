#!/usr/bin/env bash
# Under a Wayland compositor (sway, headless): the two roles, the settings copy's hold on a
# logout through GNOME's session manager (a stand-in), the save question through the
# compositor's close (ignored while About is open), and that the question, the file dialog and
# About each name the settings window as their parent (xdg_toplevel.set_parent, read from the
# client's protocol log); and that the background copy ends when the compositor does.
# sway runs only as a user that is not root; the copies connect to it as root.
source "$(dirname "$0")/../lib/base.sh"
: "${SKYVANE:?set SKYVANE to the built program}"
[[ $(id -u) -eq 0 ]] || skip "needs root to run the compositor as another user"
for tool in sway swaymsg wtype jq setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    skip "Qt's Wayland platform (qt6-wayland) is not installed"

chmod 755 "$work"
compositor=$work/compositor
mkdir -m 700 "$compositor"
chown nobody:nogroup "$compositor"
# No Xwayland: where it is installed, sway starts it, and its socket and lock file would stay
# in /tmp when sway is killed.
printf 'output HEADLESS-1 resolution 1280x1024\nxwayland disable\n' >"$work/sway.conf"
chmod 644 "$work/sway.conf"
# setpriv, unlike runuser, execs the compositor itself, so that its PID is the one to end.
setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin \
    XDG_RUNTIME_DIR="$compositor" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
started+=("$sway_pid")
for _ in $(seq 50); do
    [[ -S $compositor/wayland-1 ]] && ls "$compositor"/sway-ipc.*.sock >/dev/null 2>&1 && break
    sleep 0.1
done
[[ -S $compositor/wayland-1 ]] || skip "sway did not start here: $(tail -n 3 "$work/sway.log")"
ipc=$(ls "$compositor"/sway-ipc.*.sock | head -n 1)
export WAYLAND_DISPLAY=$compositor/wayland-1 QT_QPA_PLATFORM=wayland
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

sway() { swaymsg -s "$ipc" "$@" >/dev/null; }
# Titles of the windows of PID, one a line.
titles_of() {
    swaymsg -s "$ipc" -t get_tree | jq -r --argjson pid "$1" \
        '.. | objects | select(.pid? == $pid and .name != null) | .name'
}
has_window() { titles_of "$1" | grep -qx -- "$2"; }
# Keys go to the focused window; a pause around them lets the compositor hand over the keymap.
press() {
    sway "[pid=$1 title=\"^$2\$\"] focus"
    wtype -s 200 "${@:3}" -s 200
}
# The protocol object of the toplevel window titled TITLE in LOG.
toplevel() { sed -n "s/.*-> xdg_toplevel@\([0-9]*\)\.set_title(\"$2\").*/\1/p" "$1" | tail -n 1; }
expect_parent() {
    local log=$1 what=$2 child parent
    parent=$(toplevel "$log" 'Skyvane v1.0')
    child=$(toplevel "$log" "$what")
    [[ -n $child && -n $parent ]] || fail "no toplevel for '$what' or the settings window in the log"
    grep -q "xdg_toplevel@$child\.set_parent(xdg_toplevel@$parent)" "$log" ||
        fail "'$what' does not name the settings window as its parent"
}

# GNOME's session manager (a stand-in on the test's own bus): Qt has no session management on
# Wayland, and the settings copy holds off the logout through it, as on GNOME's Wayland session.
if ! /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || ! command -v dbus-daemon >/dev/null; then
    skip "python3-dbus, python3-gi and dbus-daemon are needed for GNOME's session manager"
fi
start_session_bus
mkfifo "$work/gnome-commands"
/usr/bin/python3 "$(dirname "$0")/gnome_session.py" <"$work/gnome-commands" >"$work/gnome.log" 2>&1 &
started+=($!)
exec 9>"$work/gnome-commands"
wait_for 10 "GNOME's session manager stand-in on the bus" grep -qx ready "$work/gnome.log"

app=$work/app
mkdir "$app"
copy_program "$app"
(cd "$app" && exec ./skyvane) &
background=$!
started+=("$background")
sleep 1.5
alive "$background" || fail "the background copy ended"
[[ -z $(titles_of "$background") ]] || fail "the background copy shows a window: $(titles_of "$background")"

log=$work/settings.log
(cd "$app" && exec env WAYLAND_DEBUG=1 ./skyvane 2>"$log") &
settings=$!
started+=("$settings")
wait_for 10 "the settings window" has_window "$settings" 'Skyvane v1.0'
# The compositor ties the window to its menu entry by its app_id, the desktop file's name.
app_id=$(swaymsg -s "$ipc" -t get_tree | jq -r --argjson pid "$settings" \
    '.. | objects | select(.pid? == $pid and .name == "Skyvane v1.0") | .app_id')
[[ $app_id == io.github.skyvane.skyvane ]] ||
    fail "the settings window's app_id is '$app_id', not the menu entry's io.github.skyvane.skyvane"

wait_for 10 "the settings copy holding off GNOME's logout" \
    grep -qE "^inhibit [0-9]+ $settings skyvane 1 " "$work/gnome.log"
! grep -qE "^inhibit [0-9]+ $background " "$work/gnome.log" ||
    fail "the background copy holds off GNOME's logout"

# Another settings window takes the focus; the compositor's close of the first one asks the
# question over the first one. Escape answers Cancel.
(cd "$app" && exec ./skyvane) &
other=$!
started+=("$other")
wait_for 10 "a second settings window" has_window "$other" 'Skyvane v1.0'
sway "[pid=$other] focus"
sway "[pid=$settings title=\"^Skyvane v1.0\$\"] kill"
wait_for 10 "the Exit question" has_window "$settings" Exit
expect_parent "$log" Exit
press "$settings" Exit -k Escape
wait_for 10 "the Exit question answered" eval '! has_window "$settings" Exit'
has_window "$settings" 'Skyvane v1.0' || fail "Cancel closed the settings window"

press "$settings" 'Skyvane v1.0' -M alt -k b -m alt
wait_for 10 "About" has_window "$settings" 'About Inkvane'
expect_parent "$log" 'About Inkvane'
# The compositor's close reaches the settings window while About, modal, is open: it waits for
# About, as a click would, and asks nothing over it.
sway "[pid=$settings title=\"^Skyvane v1.0\$\"] kill"
sleep 1.5
! has_window "$settings" Exit || fail "a close while About was open asked the Exit question over it"
has_window "$settings" 'About Inkvane' || fail "a close while About was open closed About"
press "$settings" 'About Inkvane' -M alt -k o -m alt
wait_for 10 "About closed" eval '! has_window "$settings" "About Inkvane"'

press "$settings" 'Skyvane v1.0' -M alt -k a -m alt
wait_for 10 "the file dialog" has_window "$settings" 'Select a Panorama File'
expect_parent "$log" 'Select a Panorama File'
press "$settings" 'Select a Panorama File' -k Escape
wait_for 10 "the file dialog closed" eval '! has_window "$settings" "Select a Panorama File"'

alive "$background" || fail "the background copy ended"

# A maximize request on the Wayland platform leaves the fixed-size windows as drawn. In a
# sanitizer build, the leak check is left to the other runs of that test: Wayland's client
# libraries keep allocations of their own to the end, some in libraries unloaded by then.
if [[ -n ${FORM1_TEST:-} ]]; then
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        "$FORM1_TEST" --gtest_filter='*RefuseToBeMaximized*' >"$work/maximize.log" 2>&1 ||
        fail "a fixed-size window took the maximized state: $(grep -A3 Failure "$work/maximize.log")"
fi
# The session ends with the compositor, and the background copy with it.
kill "$sway_pid"
wait_exit "$background" 10
echo "wayland: ok"
