#!/usr/bin/env bash
# Makes the pictures of the README: runs the built program under a private X server and saves
# each window to docs/. Run it after `cmake --build build` whenever a window changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SKYVANE=${SKYVANE:-$root/build/skyvane}
[[ -x $SKYVANE ]] || { echo "build Skyvane first: cmake -S . -B build && cmake --build build" >&2; exit 1; }
source "$root/tests/lib/x11.sh"
out=${SCREENSHOTS:-$root/docs} # another folder, for a look under other fonts, say
start_x

app=$(new_folder)
printf '%s\r\n10\r\n%s\r\n%s\r\n%s\r\n' \
    "/home/you/.wine/drive_c/Active Worlds/cache/art/objects.example.org/textures/fall_day1.bmp" \
    "/home/you/Pictures/panoramas/sunset.bmp" "/home/you/Pictures/panoramas/stormy sky.bmp" \
    "/home/you/Pictures/panoramas/starfield.bmp" >"$app/skyvane.ini"
start_background "$app"
start_settings "$app"
settings=$SETTINGS
main=$WINDOW
shot "$main" "$out/settings-window.png"

keys "$main" alt+h
wait_window "$settings" "$TITLE_HELP"
help=$WINDOW
for tab in 1 2 3; do
    if ((tab > 1)); then
        keys "$help" ctrl+Tab
        # The next tab is up once the window no longer shows the last one.
        wait_for 10 "Help's tab $tab" eval '(($(import -window "$help" png:- |
            compare -metric AE - "$out/help-$((tab - 1)).png" null: 2>&1 || true) > 1000))'
    fi
    shot "$help" "$out/help-$tab.png"
done
keys "$help" alt+t
wait_no_window "$settings" "$TITLE_HELP"

keys "$main" alt+b
wait_window "$settings" "$TITLE_ABOUT"
shot "$WINDOW" "$out/about.png"
echo "saved: $(cd "$out" && printf '%s ' -- *.png)"
