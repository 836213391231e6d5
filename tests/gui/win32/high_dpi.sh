#!/usr/bin/env bash
# At 144 dpi the program, which declares itself dpi-aware, lays its windows out at 1.5 times
# the pixels of 96 dpi rather than letting the system stretch a 96 dpi picture: the inner
# areas and the controls' places grow with the dpi.
source "$(dirname "$0")/lib.sh"
start_wine 144

app=$(win_folder app)
win_background "$app"
win_settings "$app"
px() { echo $((($1 * 144 + 720) / 1440)); }
[[ $(inspect inner 'Skyvane v1.0') == "$(px 5736) $(px 3696)" ]] ||
    fail "the settings window's inner area at 144 dpi should be $(px 5736) x $(px 3696): $(inspect inner 'Skyvane v1.0')"
for drawn in "$ID_COMMAND2 3168 3240 1164 372" "$ID_LIST1 108 276 5484 1776" "$ID_TEXT3 1680 3324 732 300"; do
    read -r id left top width height <<<"$drawn"
    read -r _ _ _ sleft stop swidth sheight _ <<<"$(control "$id")"
    [[ "$sleft $stop $swidth $sheight" == "$(px "$left") $(px "$top") $(px "$width") $(px "$height")" ]] ||
        fail "control $id at 144 dpi should be at $(px "$left"),$(px "$top") of $(px "$width") x $(px "$height"): $(control "$id")"
done
wkeys "$WINDOW" alt+h
wait_window "$SETTINGS" '^Help$' 20
[[ $(inspect inner Help) == "$(px 5256) $(px 6300)" ]] ||
    fail "Help's inner area at 144 dpi should be $(px 5256) x $(px 6300): $(inspect inner Help)"
wkeys "$WINDOW" alt+t
wait_no_window "$SETTINGS" '^Help$'
if [[ -n ${SKYVANE_SHOTS:-} ]]; then
    import -window root "$SKYVANE_SHOTS/settings-144dpi.png"
fi
wait_window "$SETTINGS" "$TITLE_SETTINGS"
wkeys "$WINDOW" alt+c
wait_exit "$SETTINGS" 20
echo "high_dpi: pass"
