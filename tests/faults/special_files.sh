#!/usr/bin/env bash
# A FIFO or a device among the panoramas is refused with a message, never opened in a way that
# blocks or never ends: the settings window still answers Cancel after Update Now, and the
# background copy goes on with its next update.
source "$(dirname "$0")/../lib/x11.sh"
start_x
mkdir -p "$work/pictures" "$work/cache"
mkfifo "$work/pictures/pipe.bmp"
head -c 20000 /dev/urandom >"$work/pictures/real.bmp"
target=$work/cache/fall_day1.bmp

# Answers a message of the background copy that may be open, and tells whether the target is
# the real panorama by now.
updated() {
    local open
    open=$(windows_of "$background" "$TITLE_ERROR" | head -n 1)
    [[ -n $open ]] && keys "$open" Return
    cmp -s "$work/pictures/real.bmp" "$target"
}

for source in "$work/pictures/pipe.bmp" /dev/zero; do
    app=$(new_folder "app-$(basename "$source")")
    printf '%s\r\n1\r\n%s\r\n' "$target" "$source" >"$app/skyvane.ini"

    start_background "$app"
    start_settings "$app"
    main=$WINDOW
    keys "$main" alt+u
    expect_message "$SETTINGS" "Update failed..." "not a regular file" 10
    press_until_exit "$SETTINGS" "$main" alt+c
    kill_now "$BACKGROUND"

    launch "$app" 100
    background=$LAUNCHED
    expect_message "$background" "Skyvane error" "not a regular file"
    alive "$background" || fail "the background copy ended after refusing $source"
    # Its next update, with a panorama it can copy, goes ahead.
    printf '%s\r\n1\r\n%s\r\n' "$target" "$work/pictures/real.bmp" >"$app/skyvane.ini"
    wait_for 20 "the next update after refusing $source" updated
    kill_now "$background"
    rm -f "$target"
done
echo "special_files: ok"
