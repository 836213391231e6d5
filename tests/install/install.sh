#!/usr/bin/env bash
# An install into a temporary prefix: the files land where they should, the desktop entries are
# valid, the launcher runs the program from its own folder, and the autostart command adds and
# removes its own entry and nothing else.
source "$(dirname "$0")/../lib/base.sh"
: "${BUILD_DIR:?set BUILD_DIR to the build folder}"

prefix="$work/prefix with space"
cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null

for file in bin/skyvane bin/skyvane-autostart lib/skyvane/skyvane \
    share/applications/skyvane.desktop share/skyvane/skyvane-autostart.desktop \
    share/icons/hicolor/32x32/apps/skyvane.png; do
    [[ -f $prefix/$file ]] || fail "$file is not installed"
done
for program in bin/skyvane bin/skyvane-autostart lib/skyvane/skyvane; do
    [[ -x $prefix/$program ]] || fail "$program is not executable"
done
[[ $(identify -format '%wx%h' "$prefix/share/icons/hicolor/32x32/apps/skyvane.png") == 32x32 ]] ||
    fail "the icon is not 32 x 32"
desktop-file-validate "$prefix/share/applications/skyvane.desktop" ||
    fail "the menu entry is not valid"
desktop-file-validate "$prefix/share/skyvane/skyvane-autostart.desktop" ||
    fail "the autostart entry is not valid"
grep -qF "Exec=\"$prefix/bin/skyvane\"" "$prefix/share/applications/skyvane.desktop" ||
    fail "the menu entry does not run the installed launcher"

# Started from another folder, the launcher uses the settings file beside the program.
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && exec env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    "$prefix/bin/skyvane") &
started+=($!)
for _ in $(seq 100); do
    [[ -e $prefix/lib/skyvane/skyvane.ini ]] && break
    sleep 0.1
done
[[ -e $prefix/lib/skyvane/skyvane.ini ]] || fail "no skyvane.ini beside the installed program"
[[ -z $(ls -A "$work/elsewhere") ]] || fail "the launcher wrote into the folder it was started from"

# The autostart command touches its own entry only.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/autostart"
echo "[Desktop Entry]" >"$XDG_CONFIG_HOME/autostart/other.desktop"
[[ $("$prefix/bin/skyvane-autostart" status) == off ]] || fail "autostart is on before asking"
"$prefix/bin/skyvane-autostart" on >/dev/null
cmp -s "$prefix/share/skyvane/skyvane-autostart.desktop" "$XDG_CONFIG_HOME/autostart/skyvane.desktop" ||
    fail "autostart on did not put the entry in place"
[[ $("$prefix/bin/skyvane-autostart" status) == on ]] || fail "status does not say on"
"$prefix/bin/skyvane-autostart" off >/dev/null
[[ $(ls "$XDG_CONFIG_HOME/autostart") == other.desktop ]] ||
    fail "autostart off left: $(ls "$XDG_CONFIG_HOME/autostart")"
"$prefix/bin/skyvane-autostart" off >/dev/null || fail "a second off fails"
echo "install: ok"
