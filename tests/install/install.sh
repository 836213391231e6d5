#!/usr/bin/env bash
# An install into a temporary prefix: the files land where they should and the manifest lists
# every one of them; the desktop entries are valid and the autostart entry shows in the
# desktop's list of startup programs; the launcher runs the program from its own folder; the
# commands' --help and --version change nothing; the autostart command adds and removes its own
# entry and nothing else; skyvane-stop ends the copies of this install and no other; the
# installed uninstaller removes every file the install wrote, and keeps the settings file unless
# asked.
source "$(dirname "$0")/../lib/base.sh"
source "$(dirname "$0")/lib.sh"

prefix="$work/prefix with space's"
# Over an install of before the menu entry took the AppStream id's name: its old entry goes,
# another program's entry of that name stays.
for case in ours theirs; do
    older=$work/older-$case
    mkdir -p "$older/share/applications"
    exec_line="Exec=\"$older/bin/skyvane\" --settings"
    [[ $case == ours ]] || exec_line="Exec=\"$older/bin/skyvane\" --something-else"
    printf '[Desktop Entry]\nType=Application\nName=Skyvane\n%s\n' "$exec_line" >"$older/share/applications/skyvane.desktop"
    install_into "$older"
    if [[ $case == ours ]]; then
        [[ ! -e $older/share/applications/skyvane.desktop ]] || fail "the install kept the old menu entry skyvane.desktop"
    else
        [[ -e $older/share/applications/skyvane.desktop ]] || fail "the install removed an entry skyvane.desktop that was not its own"
    fi
done
install_into "$prefix"
manifest=$work/manifest

# A build that carries Liberation Sans installs its licence; one that takes the system's faces
# (SKYVANE_SYSTEM_FONT_DIR) carries nothing to license.
font_licence=share/doc/skyvane/LiberationSans-OFL.txt
if grep -qE '^SKYVANE_SYSTEM_FONT_DIR:[A-Z]+=.+' "$BUILD_DIR/CMakeCache.txt"; then
    [[ ! -e $prefix/$font_licence ]] || fail "$font_licence is installed by a build that carries no font"
    font_licence=
fi
for file in bin/skyvane bin/skyvane-autostart bin/skyvane-stop lib/skyvane/skyvane lib/skyvane/skyvane-qt \
    lib/skyvane/skyvane-copies \
    lib/skyvane/uninstall share/applications/io.github.skyvane.skyvane.desktop share/skyvane/skyvane-autostart.desktop \
    share/icons/hicolor/scalable/apps/skyvane.svg share/man/man1/skyvane.1 share/man/man1/skyvane-stop.1 \
    share/man/man1/skyvane-autostart.1 share/metainfo/io.github.skyvane.skyvane.metainfo.xml \
    share/doc/skyvane/LICENSE $font_licence; do
    [[ -f $prefix/$file ]] || fail "$file is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/skyvane.png
    [[ $(identify -format '%wx%h' "$icon" 2>/dev/null) == "${size}x$size" ]] ||
        fail "no $size x $size icon at $icon"
done
for program in bin/skyvane bin/skyvane-autostart bin/skyvane-stop lib/skyvane/skyvane lib/skyvane/skyvane-qt \
    lib/skyvane/skyvane-copies lib/skyvane/uninstall; do
    [[ -x $prefix/$program ]] || fail "$program is not executable"
done
[[ $(find "$prefix" -not -type d | sort) == $(sort "$manifest") ]] ||
    fail "installed files and the manifest differ: $(diff <(find "$prefix" -not -type d | sort) <(sort "$manifest"))"
for entry in share/applications/io.github.skyvane.skyvane.desktop share/skyvane/skyvane-autostart.desktop; do
    desktop-file-validate "$prefix/$entry" || fail "$entry is not valid"
done
# The menu opens the settings window; the login entry starts the hidden copy only.
grep -qxF "Exec=\"$prefix/bin/skyvane\" --settings" "$prefix/share/applications/io.github.skyvane.skyvane.desktop" ||
    fail "the menu entry does not open the settings window through the launcher"
grep -qxF "Exec=\"$prefix/bin/skyvane\" --background" "$prefix/share/skyvane/skyvane-autostart.desktop" ||
    fail "the autostart entry does not start the background copy through the launcher"
! grep -q '^NoDisplay=true' "$prefix/share/skyvane/skyvane-autostart.desktop" ||
    fail "the autostart entry hides from the desktop's list of startup programs"

mkdir -p "$work/elsewhere" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME="$work/config"
# The program needs a graphical session to start at all.
start_xvfb 640x480
mkdir -p "$XDG_CONFIG_HOME/autostart"
echo "[Desktop Entry]" >"$XDG_CONFIG_HOME/autostart/other.desktop"

# --help and --version answer and change nothing: no copy starts, no entry appears, and (below,
# with copies running) none ends.
check_options() {
    local command out
    for command in skyvane skyvane-stop skyvane-autostart; do
        out=$("$prefix/bin/$command" --help) || fail "$command --help fails"
        [[ $out == "Usage: $command"* ]] || fail "$command --help prints no usage: $out"
        out=$("$prefix/bin/$command" --version) || fail "$command --version fails"
        [[ $out == "$command "*1.0 ]] || fail "$command --version prints: $out"
        if "$prefix/bin/$command" --no-such-option >/dev/null 2>"$work/usage"; then
            fail "$command takes an unknown option"
        fi
        # The launcher names the mistake and the way to the usage, the other commands show it.
        if [[ $command == skyvane ]]; then
            [[ $(cat "$work/usage") == "skyvane: unknown option '--no-such-option'"$'\n'"Try 'skyvane --help'." ]] ||
                fail "skyvane says to an unknown option: $(cat "$work/usage")"
        else
            [[ $(cat "$work/usage") == "Usage: $command"* ]] || fail "$command says no usage to an unknown option"
        fi
    done
    [[ $(ls "$XDG_CONFIG_HOME/autostart") == other.desktop ]] || fail "--help or --version touched the autostart folder"
}
check_options
[[ -z $(copies_of "$prefix") ]] || fail "--help or --version started a copy"
[[ ! -e $prefix/lib/skyvane/skyvane.ini ]] || fail "--help or --version started the program"

# Started from another folder, the launcher uses the settings file beside the program.
(cd "$work/elsewhere" && exec "$prefix/bin/skyvane") &
started+=($!)
background=$!
wait_for 10 "skyvane.ini beside the installed program" test -e "$prefix/lib/skyvane/skyvane.ini"
[[ -z $(ls -A "$work/elsewhere") ]] || fail "the launcher wrote into the folder it was started from"

# skyvane-stop ends this install's copies and leaves a copy of another folder running: the
# hidden copy at once, a settings window once it has answered the close request (here, with
# no screen to answer on, a second stop ends it).
other=$work/other
mkdir -p "$other"
cp "$prefix/lib/skyvane/skyvane" "$prefix/lib/skyvane/skyvane-qt" "$other/"
(cd "$other" && exec ./skyvane) &
theirs=$!
started+=("$theirs")
wait_for 10 "the background copy registered" eval '[[ $(copies_of "$prefix") == "$background" ]]'
(cd "$work/elsewhere" && exec "$prefix/bin/skyvane") & # a settings copy of this install
settings=$!
started+=("$settings")
# A settings copy catches SIGTERM once its window is up.
wait_for 10 "the settings copy's window" eval \
    '[[ $(( 0x$(awk "\$1 == \"SigCgt:\" { print substr(\$2, 13) }" /proc/$settings/status) & 0x4000 )) -ne 0 ]]'
check_options
if ! alive "$background" || ! alive "$settings"; then fail "--help or --version ended a copy"; fi
# A reinstall over the running copies replaces the program's file: their /proc/PID/exe then
# reads "... (deleted)", and skyvane-stop must still find them.
touch -d @0 "$prefix/lib/skyvane/skyvane"
install_into "$prefix"
[[ $(readlink "/proc/$background/exe") == *' (deleted)' ]] ||
    fail "the reinstall left the running program's file: $(readlink "/proc/$background/exe")"
said=$("$prefix/bin/skyvane-stop")
[[ $said == $'Skyvane: 1 copy ended.\nSkyvane: 1 settings window was asked to close; it asks whether to save.' ]] ||
    fail "skyvane-stop with a background copy and a settings window said: $said"
! alive "$background" || fail "skyvane-stop said the background copy ended, and it runs"
alive "$settings" || fail "skyvane-stop ended the settings window without its question"
[[ $("$prefix/bin/skyvane-stop") == "Skyvane: 1 copy ended." ]] || fail "a second stop did not end the settings window"
wait_exit "$settings"
alive "$theirs" || fail "skyvane-stop ended a copy of another folder"
[[ $("$prefix/bin/skyvane-stop") == "Skyvane: 0 copies ended." ]] || fail "skyvane-stop with no copy running"

# The autostart command touches its own entry only.
[[ $("$prefix/bin/skyvane-autostart" status) == off ]] || fail "autostart is on before asking"
"$prefix/bin/skyvane-autostart" on >/dev/null
cmp -s "$prefix/share/skyvane/skyvane-autostart.desktop" "$XDG_CONFIG_HOME/autostart/skyvane.desktop" ||
    fail "autostart on did not put the entry in place"
[[ $("$prefix/bin/skyvane-autostart" status) == on ]] || fail "status does not say on"
"$prefix/bin/skyvane-autostart" off >/dev/null
[[ $(ls "$XDG_CONFIG_HOME/autostart") == other.desktop ]] ||
    fail "autostart off left: $(ls "$XDG_CONFIG_HOME/autostart")"
"$prefix/bin/skyvane-autostart" off >/dev/null || fail "a second off fails"

# The uninstaller: it refuses while a copy runs; then it removes every file the install wrote
# and the folders left empty (the prefix's bin, lib and share and the folders of share stay),
# takes out the login entry that starts this install, and keeps the settings file.
"$prefix/bin/skyvane-autostart" on >/dev/null
(cd "$work/elsewhere" && exec "$prefix/bin/skyvane") &
background=$!
started+=("$background")
wait_for 10 "the background copy registered" eval '[[ $(copies_of "$prefix") == "$background" ]]'
if "$prefix/lib/skyvane/uninstall" >/dev/null 2>&1; then fail "the uninstaller ran beside a running copy"; fi
[[ -x $prefix/lib/skyvane/skyvane ]] || fail "the refused uninstall removed the program"
"$prefix/bin/skyvane-stop" >/dev/null
wait_exit "$background"
mkdir -p "$prefix/share/icons/hicolor/16x16/apps/of-another-program" # not the install's
# The uninstaller takes the program's folder away, and the name its copies' registry has with it.
registry_folders+=("$(realpath "$prefix/lib/skyvane")")
"$prefix/lib/skyvane/uninstall" >"$work/uninstalled" || fail "the uninstaller failed: $(cat "$work/uninstalled")"
left=$(cd "$prefix" && find . -mindepth 1 | sort)
expected=$(printf '%s\n' ./bin ./lib ./lib/skyvane ./lib/skyvane/skyvane.ini ./share ./share/applications \
    ./share/doc ./share/icons ./share/icons/hicolor ./share/icons/hicolor/16x16 \
    ./share/icons/hicolor/16x16/apps ./share/icons/hicolor/16x16/apps/of-another-program ./share/man \
    ./share/man/man1 ./share/metainfo)
[[ $left == "$expected" ]] || fail "after the uninstall the prefix holds: $(diff <(echo "$expected") <(echo "$left"))"
[[ $(ls "$XDG_CONFIG_HOME/autostart") == other.desktop ]] ||
    fail "the uninstaller left the login entry: $(ls "$XDG_CONFIG_HOME/autostart")"
grep -qF "$prefix/lib/skyvane/skyvane.ini" "$work/uninstalled" || fail "the uninstaller does not say where the settings stay"
# --purge takes the settings file too, and a changed login entry stays.
install_into "$prefix"
"$prefix/bin/skyvane-autostart" on >/dev/null
echo "X-Changed=yes" >>"$XDG_CONFIG_HOME/autostart/skyvane.desktop"
"$prefix/lib/skyvane/uninstall" --purge >/dev/null || fail "the uninstaller failed with --purge"
[[ ! -e $prefix/lib/skyvane ]] || fail "uninstall --purge left: $(ls -A "$prefix/lib/skyvane")"
[[ -f $XDG_CONFIG_HOME/autostart/skyvane.desktop ]] || fail "the uninstaller removed a login entry that was changed"
echo "install: ok"
