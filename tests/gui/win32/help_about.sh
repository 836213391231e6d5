#!/usr/bin/env bash
# Help and About of skyvane.exe under Wine: modal over the settings window, Help on its first
# tab at every opening, its tabs taking what the window gains and Thanks keeping its place in
# the bottom right corner, never smaller than drawn.
source "$(dirname "$0")/lib.sh"
start_wine
app=$(win_folder app)
win_background "$app"
win_settings "$app"
settings=$WINDOW

# visible_labels TITLE: the texts of the window's visible labels.
visible_labels() {
    inspect controls "$1" | awk '$1 == "Static" && $3 == 1' | cut -d' ' -f8-
}
place_of() { # TITLE ID: left top width height
    inspect controls "$1" | awk -v id="$2" '$2 == id { print $4, $5, $6, $7 }'
}
shows_label() { visible_labels "$1" | grep -qxF "$2"; }

wkeys "$settings" alt+h
wait_window "$SETTINGS" '^Help$' 20
help=$WINDOW
[[ $(inspect inner Help) == "350 420" ]] || fail "Help's inner area should be 350 x 420: $(inspect inner Help)"
shows_label Help "Skyvane V1.1 Help" || fail "Help should open on Welcome: $(visible_labels Help)"
! shows_label Help "Add or remove Panorama Files:" || fail "the second tab's labels show on the first"
# The settings window takes no input meanwhile.
wkeys "$settings" alt+c
sleep 1
alive "$SETTINGS" || fail "the settings window took Alt+C while Help was open"

# Help opens with the keyboard on its tabs; Ctrl+Tab and Ctrl+Shift+Tab turn the pages from
# anywhere in it.
wkeys "$help" Right
wait_for 10 "the second tab after Right on the tabs" shows_label Help "Add or remove Panorama Files:"
! shows_label Help "Skyvane V1.1 Help" || fail "the first tab's labels still show on the second"
wkeys "$help" Tab ctrl+Tab
wait_for 10 "the third tab after Ctrl+Tab on Thanks" shows_label Help "Dowload Active Worlds:"
wkeys "$help" ctrl+Tab
wait_for 10 "the first tab after Ctrl+Tab on the last" shows_label Help "Skyvane V1.1 Help"
wkeys "$help" ctrl+shift+Tab
wait_for 10 "the third tab after Ctrl+Shift+Tab on the first" shows_label Help "Dowload Active Worlds:"

read -r _ _ tabsWidth tabsHeight < <(place_of Help 102)
read -r thanksLeft thanksTop _ _ < <(place_of Help 101)
read -r innerWidth innerHeight < <(inspect resize Help 700 800)
read -r _ _ grownWidth grownHeight < <(place_of Help 102)
read -r movedLeft movedTop _ _ < <(place_of Help 101)
dx=$((innerWidth - 350)) dy=$((innerHeight - 420))
[[ "$grownWidth $grownHeight" == "$((tabsWidth + dx)) $((tabsHeight + dy))" ]] ||
    fail "the tabs should take the $dx x $dy pixels gained: $tabsWidth x $tabsHeight became $grownWidth x $grownHeight"
[[ "$movedLeft $movedTop" == "$((thanksLeft + dx)) $((thanksTop + dy))" ]] ||
    fail "Thanks should keep its place in the corner: $thanksLeft,$thanksTop became $movedLeft,$movedTop"
read -r innerWidth innerHeight < <(inspect resize Help 100 100)
((innerWidth >= 350 && innerHeight >= 420)) || fail "Help became smaller than drawn: $innerWidth x $innerHeight"

wkeys "$help" alt+t
wait_no_window "$SETTINGS" '^Help$'
wkeys "$settings" alt+h
wait_window "$SETTINGS" '^Help$' 20
shows_label Help "Skyvane V1.1 Help" || fail "Help should open on Welcome again: $(visible_labels Help)"
wkeys "$WINDOW" Escape
wait_no_window "$SETTINGS" '^Help$'

wait_window "$SETTINGS" "$TITLE_SETTINGS"
wkeys "$settings" alt+b
wait_window "$SETTINGS" '^About Inkvane$' 20
[[ $(inspect inner 'About Inkvane') == "244 243" ]] ||
    fail "About's inner area should be 244 x 243: $(inspect inner 'About Inkvane')"
for label in Skyvane "Version 1.0" "Have fun in Alpha World!"; do
    shows_label 'About Inkvane' "$label" || fail "About should show '$label': $(visible_labels 'About Inkvane')"
done
wkeys "$WINDOW" Return
wait_no_window "$SETTINGS" '^About Inkvane$'
wait_window "$SETTINGS" "$TITLE_SETTINGS"
wkeys "$settings" alt+c
wait_exit "$SETTINGS" 20
echo "help_about: pass"
