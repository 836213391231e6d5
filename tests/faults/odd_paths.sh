#!/usr/bin/env bash
# Paths with spaces, letters outside ASCII and 4,000 characters, as target and as entries: the
# updates copy the right files, and a settings copy saves the file back byte for byte.
source "$(dirname "$0")/../lib/x11.sh"
start_x

spaced="$work/with space/ünïcødé ☁ 文字"
long=$work
while (( ${#long} < 3800 )); do
    long="$long/$(printf 'd%.0s' $(seq 100))"
done
mkdir -p "$spaced" "$long"
spaced_target="$spaced/fall day ☁.bmp"
long_target="$long/fall_day1.bmp"
spaced_picture="$spaced/pänorama one.bmp"
long_picture="$long/$(printf 'p%.0s' $(seq $((4010 - ${#long} - 5)))).bmp" # 4,010 characters
(( ${#long_picture} >= 4000 )) || fail "the long path has only ${#long_picture} characters"
head -c 30000 /dev/urandom >"$spaced_picture"
head -c 30000 /dev/urandom >"$long_picture"

app=$(new_folder)
printf '%s\r\n1\r\n%s\r\n' "$spaced_target" "$long_picture" >"$app/skyvane.ini"
launch "$app" 100
background=$LAUNCHED
wait_for 15 "the spaced target copied from the long entry" cmp -s "$long_picture" "$spaced_target"

printf '%s\r\n1\r\n%s\r\n' "$long_target" "$spaced_picture" >"$app/skyvane.ini"
wait_for 15 "the long target copied from the spaced entry" cmp -s "$spaced_picture" "$long_target"
alive "$background" || fail "the background copy ended"
kill_now "$background"

# Load and save in a settings copy: the file comes back unchanged.
printf '%s\r\n5\r\n%s\r\n%s\r\n' "$long_target" "$spaced_picture" "$long_picture" >"$app/skyvane.ini"
cp "$app/skyvane.ini" "$work/saved.ini"
start_background "$app"
start_settings "$app"
press_until_exit "$SETTINGS" "$WINDOW" alt+s
cmp -s "$work/saved.ini" "$app/skyvane.ini" || fail "saving changed the odd paths"
echo "odd_paths: ok"
