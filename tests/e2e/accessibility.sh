#!/usr/bin/env bash
# What a screen reader gets over AT-SPI: every control of the settings window has a name and
# its role (the boxes the words of their drawn labels, with a labelled-by relation; the list and
# "..." a name and a description of their own), and the labels of About and of Help's pages are
# there to be read.
source "$(dirname "$0")/../lib/x11.sh"
start_screen_reader_desktop
app=$(new_folder)
printf '/cache/fall_day1.bmp\r\n10\r\n/pictures/sunset.bmp\r\n' >"$app/skyvane.ini"
start_background "$app"
start_settings "$app"
settings=$SETTINGS
main=$WINDOW

dump() { # dump NAME: the accessible tree of the settings copy, into $work/NAME.tree
    timeout 60 "$python3" "$(dirname "$0")/atspi_dump.py" "$settings" 20 >"$work/$1.tree" 2>"$work/$1.err" ||
        fail "the accessible tree could not be read: $(tail -n 3 "$work/$1.err")"
}
# expect TREE LINE...: each LINE (ROLE | NAME [| DESCRIPTION ...]) starts a line of the tree.
expect() {
    local tree=$1 line
    shift
    for line in "$@"; do
        sed 's/^ *//' "$work/$tree.tree" | grep -qF -- "$line" ||
            fail "a screen reader should get '$line' in the $tree window; it gets:
$(cat "$work/$tree.tree")"
    done
}

dump settings
path='Path of panorama file (usually fall_day1.bmp):'
interval='Time interval (mins):'
expect settings \
    "frame | Skyvane v1.0 |" \
    "list | Panorama Files | The bitmaps that updates choose from at random" \
    "list item | /pictures/sunset.bmp |" \
    "text | $path |  | labelled by: $path" \
    "text | $interval |  | labelled by: $interval" \
    "push button | Browse for the panorama file | Opens a file dialog to choose the file that each update replaces" \
    "push button | Update Now |" "push button | About... |" "push button | Help... |" \
    "push button | Add |" "push button | Remove |" "push button | Save and Exit |" \
    "push button | Cancel |"
# No control is left without a name.
unnamed=$(sed 's/^ *//' "$work/settings.tree" | grep -E '^(text|list|push button) \|  \|' || true)
[[ -z $unnamed ]] || fail "controls without a name: $unnamed"

keys "$main" alt+b
wait_window "$settings" "$TITLE_ABOUT"
about=$WINDOW
dump about
expect about "dialog | About Inkvane |" "label | Skyvane |" "label | Version 1.0 |" \
    "label | Have fun in Alpha World! |" "push button | OK |"
keys "$about" alt+o
wait_no_window "$settings" "$TITLE_ABOUT"

keys "$main" alt+h
wait_window "$settings" "$TITLE_HELP"
help=$WINDOW
keys "$help" ctrl+Tab
sleep 0.5
dump help
expect help "dialog | Help |" "page tab | How to... |" "label | Note: |" "push button | Thanks |"
echo "accessibility: ok"
