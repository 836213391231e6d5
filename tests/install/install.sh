#!/usr/bin/env bash
# An install into a temporary prefix: the files land where they should and the manifest lists
# every one of them, so that removing what it lists leaves nothing behind; the desktop entries
# are valid and the autostart entry shows in the desktop's list of startup programs; the
# launcher runs the program from its own folder; the autostart command adds and removes its
# own entry and nothing else; skyvane-stop ends the copies of this install and no other.
source "$(dirname "$0")/../lib/base.sh"
: "${BUILD_DIR:?set BUILD_DIR to the build folder}"

prefix="$work/prefix with space"
# cmake --install writes the build folder's install_manifest.txt, which the README's uninstall
# command reads: the user's own install must keep its manifest.
kept=$BUILD_DIR/install_manifest.txt
[[ -e $kept ]] && cp -p "$kept" "$work/kept-manifest"
restore_manifest() {
    if [[ -e $work/kept-manifest ]]; then cp -p "$work/kept-manifest" "$kept"; else rm -f "$kept"; fi
}
trap 'restore_manifest; cleanup' EXIT
cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
manifest=$work/manifest
cp "$kept" "$manifest"
restore_manifest

for file in bin/skyvane bin/skyvane-autostart bin/skyvane-stop lib/skyvane/skyvane lib/skyvane/skyvane-qt \
    lib/skyvane/skyvane-copies \
    share/applications/skyvane.desktop share/skyvane/skyvane-autostart.desktop \
    share/icons/hicolor/scalable/apps/skyvane.svg; do
    [[ -f $prefix/$file ]] || fail "$file is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/skyvane.png
    [[ $(identify -format '%wx%h' "$icon" 2>/dev/null) == "${size}x$size" ]] ||
        fail "no $size x $size icon at $icon"
done
for program in bin/skyvane bin/skyvane-autostart bin/skyvane-stop lib/skyvane/skyvane lib/skyvane/skyvane-qt \
    lib/skyvane/skyvane-copies; do
    [[ -x $prefix/$program ]] || fail "$program is not executable"
done
[[ $(find "$prefix" -not -type d | sort) == $(sort "$manifest") ]] ||
    fail "installed files and the manifest differ: $(diff <(find "$prefix" -not -type d | sort) <(sort "$manifest"))"
for entry in share/applications/skyvane.desktop share/skyvane/skyvane-autostart.desktop; do
    desktop-file-validate "$prefix/$entry" || fail "$entry is not valid"
    grep -qF "Exec=\"$prefix/bin/skyvane\"" "$prefix/$entry" || fail "$entry does not run the launcher"
done
! grep -q '^NoDisplay=true' "$prefix/share/skyvane/skyvane-autostart.desktop" ||
    fail "the autostart entry hides from the desktop's list of startup programs"

# Removing what the manifest lists, as the README says, leaves nothing of Skyvane.
copy=$work/copy
cp -a "$prefix" "$copy"
sed "s|^$prefix|$copy|" "$manifest" | xargs -d '\n' rm -f --
[[ -z $(find "$copy" -not -type d) ]] || fail "left after removing the manifest's files: $(find "$copy" -not -type d)"

# Started from another folder, the launcher uses the settings file beside the program.
mkdir -p "$work/elsewhere" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
start_xvfb 640x480
(cd "$work/elsewhere" && exec "$prefix/bin/skyvane") &
installed=($!)
started+=($!)
wait_for 10 "skyvane.ini beside the installed program" test -e "$prefix/lib/skyvane/skyvane.ini"
[[ -z $(ls -A "$work/elsewhere") ]] || fail "the launcher wrote into the folder it was started from"

# skyvane-stop ends this install's copies and leaves a copy of another folder running.
other=$work/other
mkdir -p "$other"
cp "$prefix/lib/skyvane/skyvane" "$prefix/lib/skyvane/skyvane-qt" "$other/"
(cd "$other" && exec ./skyvane) &
theirs=$!
started+=("$theirs")
(cd "$work/elsewhere" && exec "$prefix/bin/skyvane") & # a settings copy of this install
installed+=($!)
started+=($!)
sleep 1
installed_copies() {
    local pid n=0
    for pid in "${installed[@]}"; do
        alive "$pid" && n=$((n + 1))
    done
    echo "$n"
}
[[ $(installed_copies) -eq 2 ]] || fail "expected 2 copies of the install, saw $(installed_copies)"
# A reinstall over the running copies replaces the program's file: their /proc/PID/exe then
# reads "... (deleted)", and skyvane-stop must still find them.
touch -d @0 "$prefix/lib/skyvane/skyvane"
cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
restore_manifest
[[ $(readlink "/proc/${installed[0]}/exe") == *' (deleted)' ]] ||
    fail "the reinstall left the running program's file: $(readlink "/proc/${installed[0]}/exe")"
[[ $("$prefix/bin/skyvane-stop") == "Skyvane: 2 copies ended." ]] ||
    fail "skyvane-stop did not end the 2 copies of the install"
wait_for 10 "every copy of the install ended" eval '[[ $(installed_copies) -eq 0 ]]'
alive "$theirs" || fail "skyvane-stop ended a copy of another folder"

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
