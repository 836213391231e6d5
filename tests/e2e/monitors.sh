#!/usr/bin/env bash
# The settings window opens at its drawn place measured from the primary monitor's top left
# corner, as on Windows, wherever that monitor lies in the X screen, and whole on it; About
# opens beside it as ever. Each row: the monitors (the primary first), then where the settings
# window opens and About with it.
source "$(dirname "$0")/../lib/x11.sh"
app=$(new_folder)

position() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }
size() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }
# placed_at WINDOW X Y: WINDOW comes to X,Y.
placed_at() {
    local at
    for _ in $(seq 50); do
        at=$(position "$1")
        [[ $at == "$2 $3" ]] && return 0
        sleep 0.1
    done
    return 1
}

while read -r primary other x y; do
    echo "primary $primary, beside it $other"
    # A server of its own for each row: the monitors are set once, before anyone reads them.
    SKYVANE_SCREEN=3200x2048 start_x
    set_monitors "$primary" "$other"
    start_background "$app"
    start_settings "$app"
    main=$WINDOW
    # "right" and "bottom": flush with that edge of the primary monitor, which is too small
    # for the drawn place.
    read -r width height left top <<<"$(tr 'x+' '  ' <<<"$primary")"
    read -r w h <<<"$(size "$main")"
    drawn=yes
    [[ $x == right ]] && x=$((left + width - w)) drawn=no
    [[ $y == bottom ]] && y=$((top + height - h)) drawn=no
    placed_at "$main" "$x" "$y" ||
        fail "with the primary monitor $primary the settings window should open at $x,$y; it opened at $(position "$main")"
    ((x >= left && y >= top && x + w <= left + width && y + h <= top + height)) ||
        fail "the settings window (${w}x$h at $x,$y) is not whole on the primary monitor $primary"
    if [[ $drawn == yes ]]; then
        keys "$main" alt+b
        wait_window "$SETTINGS" "$TITLE_ABOUT"
        placed_at "$WINDOW" $((x + 68)) $((y + 55)) ||
            fail "About should open at $((x + 68)),$((y + 55)) beside the settings window; it opened at $(position "$WINDOW")"
        keys "$WINDOW" Escape
        wait_no_window "$SETTINGS" "$TITLE_ABOUT"
    fi
    keys "$main" alt+c
    wait_exit "$SETTINGS" 10
    # The background copy ends with the server.
    stop_server "$XSERVER"
    wait_exit "$BACKGROUND" 10
done <<'ROWS'
1920x1080+1280+0 1280x1024+0+0 1390 85
1280x1024+0+1024 1280x1024+0+0 110 1109
1280x1024+1920+1024 1920x1024+0+0 2030 1109
1280x1024+0+0 1920x1080+1280+0 110 85
400x300+1280+0 1280x1024+0+0 right bottom
ROWS
echo "monitors: ok"
