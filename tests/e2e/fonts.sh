#!/usr/bin/env bash
# The windows look the same on a machine whose only font is DejaVu Sans as with the fonts of
# this one: the settings window, Help and About, each shot under both and compared pixel by
# pixel (a text caret may blink between the shots, so a few pixels may differ).
source "$(dirname "$0")/../lib/x11.sh"
: "${DEJAVU_FONTCONFIG:?set DEJAVU_FONTCONFIG to the fontconfig file that offers only DejaVu Sans}"
start_x
app=$(new_folder)
start_background "$app"

shoot() { # shoot NAME: the three windows of a settings copy, into $work/NAME-*.png
    start_settings "$app"
    local main=$WINDOW
    sleep 0.3
    import -window "$main" "$work/$1-settings.png"
    keys "$main" alt+h
    wait_window "$SETTINGS" "$TITLE_HELP"
    sleep 0.3
    import -window "$WINDOW" "$work/$1-help.png"
    keys "$WINDOW" alt+t
    wait_no_window "$SETTINGS" "$TITLE_HELP"
    keys "$main" alt+b
    wait_window "$SETTINGS" "$TITLE_ABOUT"
    sleep 0.3
    import -window "$WINDOW" "$work/$1-about.png"
    kill_now "$SETTINGS"
}
shoot usual
FONTCONFIG_FILE=$DEJAVU_FONTCONFIG shoot dejavu
for window in settings help about; do
    differ=$(compare -metric AE "$work/usual-$window.png" "$work/dejavu-$window.png" /dev/null 2>&1 || true)
    [[ $differ =~ ^[0-9]+$ && $differ -le 40 ]] ||
        fail "the $window window looks different with only DejaVu Sans: $differ pixels differ"
done
echo "fonts: ok"
