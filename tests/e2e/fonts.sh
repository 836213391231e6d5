#!/usr/bin/env bash
# The windows look the same on a machine whose only font is DejaVu Sans, and for a user whose
# fontconfig asks for full hinting, as with the fonts and settings of this one: the settings
# window, Help and About, each shot under each and compared pixel by pixel (a text caret may
# blink between the shots, so a few pixels may differ).
source "$(dirname "$0")/../lib/x11.sh"
: "${DEJAVU_FONTCONFIG:?set DEJAVU_FONTCONFIG to the fontconfig file that offers only DejaVu Sans}"
start_x
app=$(new_folder)
start_background "$app"

shoot() { # shoot NAME: the three windows of a settings copy, into $work/NAME-*.png
    start_settings "$app"
    local main=$WINDOW
    shot "$main" "$work/$1-settings.png"
    keys "$main" alt+h
    wait_window "$SETTINGS" "$TITLE_HELP"
    shot "$WINDOW" "$work/$1-help.png"
    keys "$WINDOW" alt+t
    wait_no_window "$SETTINGS" "$TITLE_HELP"
    keys "$main" alt+b
    wait_window "$SETTINGS" "$TITLE_ABOUT"
    shot "$WINDOW" "$work/$1-about.png"
    kill_now "$SETTINGS"
}
# Full hinting for every font, as fontconfig does without Debian's rules or with one of the
# user's own.
cat >"$work/hintfull.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font">
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
  </match>
</fontconfig>
EOF
shoot usual
FONTCONFIG_FILE=$DEJAVU_FONTCONFIG shoot dejavu
FONTCONFIG_FILE=$work/hintfull.conf shoot hintfull
for case in "dejavu:with only DejaVu Sans" "hintfull:with full hinting"; do
    for window in settings help about; do
        differ=$(compare -metric AE "$work/usual-$window.png" "$work/${case%%:*}-$window.png" /dev/null 2>&1 || true)
        [[ $differ =~ ^[0-9]+$ && $differ -le 40 ]] ||
            fail "the $window window looks different ${case#*:}: $differ pixels differ"
    done
done
echo "fonts: ok"
