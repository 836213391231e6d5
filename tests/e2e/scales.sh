#!/usr/bin/env bash
# Two monitors of scales 1 and 2: the settings window, Help, a message and the Open dialog,
# moved to the monitor of the other scale, are laid out again at its scale, whole (twice as
# many pixels each way on the monitor of scale 2), and back again; as Windows lays its windows
# out on WM_DPICHANGED.
source "$(dirname "$0")/../lib/x11.sh"
SKYVANE_SCREENS=2 start_x
export QT_SCREEN_SCALE_FACTORS='1;2'
app=$(new_folder)
start_background "$app"
start_settings "$app"
settings=$SETTINGS
main=$WINDOW

size() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*\x[0-9]*\).*/\1/p'; }
# moved_and_sized WINDOW X Y SIZE: WINDOW, moved to X,Y, comes to SIZE (pixels of the screen).
moved_and_sized() {
    xdotool windowmove --sync "$1" "$2" "$3"
    for _ in $(seq 50); do
        [[ $(size "$1") == "$4" ]] && return 0
        sleep 0.1
    done
    fail "moved to $2,$3, window $1 should be $4 pixels; it is $(size "$1")"
}
twice() { awk -Fx '{ print $1 * 2 "x" $2 * 2 }' <<<"$1"; }

for window in settings help message open; do
    echo "$window"
    w=$main
    case $window in
    help)
        keys "$main" alt+h
        wait_window "$settings" "$TITLE_HELP"
        w=$WINDOW
        ;;
    message) # Update Now without a target
        keys "$main" alt+u
        wait_window "$settings" '^No Signature file specified\.\.\.$'
        w=$WINDOW
        ;;
    open)
        keys "$main" alt+a
        wait_window "$settings" '^Select a Panorama File$'
        w=$WINDOW
        ;;
    esac
    single=$(size "$w")
    [[ -n $single ]] || fail "no size for the $window window"
    moved_and_sized "$w" 1400 60 "$(twice "$single")"
    moved_and_sized "$w" 100 60 "$single"
    moved_and_sized "$w" 1500 100 "$(twice "$single")"
    moved_and_sized "$w" 200 100 "$single"
    case $window in
    help) keys "$w" Escape && wait_no_window "$settings" "$TITLE_HELP" ;;
    message) keys "$w" Return && wait_no_window "$settings" '^No Signature file specified\.\.\.$' ;;
    open) keys "$w" Escape && wait_no_window "$settings" '^Select a Panorama File$' ;;
    esac
done
echo "scales: ok"
