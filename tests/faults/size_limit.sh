#!/usr/bin/env bash
# Under a file size limit (ulimit -f) a copy that would pass it is not killed: the update and
# the save fail with "File too large", both copies live on, and the old target, the old
# settings and the folders hold exactly what they held.
source "$(dirname "$0")/../lib/x11.sh"
start_x
rotation_setup 20000 400000
for _ in $(seq 40); do printf '%s\r\n' "$panorama"; done >>"$app/skyvane.ini"
cp "$app/skyvane.ini" "$work/old.ini"
# 64 KiB: more than the target and the settings file, less than the panorama.
printf '#!/bin/bash\nulimit -f 64\nexec ./skyvane\n' >"$app/limited"
chmod +x "$app/limited"
unchanged() {
    cmp -s "$work/old.bmp" "$target" || fail "the old target changed"
    cmp -s "$work/old.ini" "$app/skyvane.ini" || fail "the settings file changed"
    local left
    # The registry's lock files stay beside the settings file for the next copies.
    left=$(ls -A "$work/cache" "$app" |
        grep -vxE 'fall_day1.bmp|skyvane|skyvane-qt|skyvane.ini|limited|\.skyvane-(startup|copies|background)\.lock|.*:|' || true)
    [[ -z $left ]] || fail "left behind: $left"
}

launch "$app" 100 ./limited
background=$LAUNCHED
expect_message "$background" "Skyvane error" "File too large"
alive "$background" || fail "the background copy ended"
unchanged
# Its next message would come within a second and take the focus from the settings window; a
# background copy on the real clock stays quiet meanwhile.
kill_now "$background"
start_background "$app"
background=$BACKGROUND

# The settings copy, limited to less than the file it saves.
printf '#!/bin/bash\nulimit -f 1\nexec ./skyvane\n' >"$app/limited"
launch "$app" "" ./limited
settings=$LAUNCHED
wait_window "$settings" "$TITLE_SETTINGS"
main=$WINDOW
keys "$main" alt+s
expect_message "$settings" "Skyvane error" "File too large" 10
alive "$settings" || fail "the settings copy ended; its edits would be lost"
[[ -n $(windows_of "$settings" "$TITLE_SETTINGS") ]] || fail "the settings window closed"
alive "$background" || fail "the background copy ended"
kill_now "$settings"
kill_now "$background"
unchanged
echo "size_limit: ok"
