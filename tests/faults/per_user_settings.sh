#!/usr/bin/env bash
# A system-wide install (/usr, /usr/local, under /opt) puts a marker beside the program at
# install time, and then every user keeps a skyvane.ini of their own in
# $XDG_CONFIG_HOME/skyvane (default ~/.config/skyvane), through which the copies of one user
# find each other; an install into a prefix of the user's own keeps the file beside the program.
source "$(dirname "$0")/../lib/x11.sh"
: "${BUILD_DIR:?set BUILD_DIR to the build folder}"

# Installed as one component, so that the build folder's install_manifest.txt, the user's own
# install's record, is left alone.
install_into() {
    DESTDIR=${2:-} cmake --install "$BUILD_DIR" --prefix "$1" --component Unspecified >/dev/null ||
        fail "cmake --install --prefix $1 failed"
}
for prefix in /usr /usr/local /opt/skyvane; do
    install_into "$prefix" "$work/root"
    [[ -f $work/root$prefix/lib/skyvane/per-user-settings ]] ||
        fail "an install into $prefix has no per-user-settings marker"
done
install_into "$work/own"
[[ ! -e $work/own/lib/skyvane/per-user-settings ]] ||
    fail "an install into a prefix of the user's own has the per-user-settings marker"

start_x
system=$work/root/usr/lib/skyvane
export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
config=$HOME/.config/skyvane

# Two copies of one user: the first is the background copy, the second opens the settings
# window, both on the user's own file, made in a private folder.
start_background "$system"
background=$BACKGROUND
wait_for 10 "skyvane.ini in $config" test -f "$config/skyvane.ini"
[[ $(stat -c %a "$config") == 700 ]] || fail "$config is not private: $(stat -c %a "$config")"
[[ $(stat -c %a "$HOME/.config") == 700 ]] || fail "$HOME/.config was made open to others"
start_settings "$system"
settings=$SETTINGS
keys "$WINDOW" ctrl+a
xdotool type 25
press_until_exit "$settings" "$WINDOW" alt+s
[[ $(sed -n 2p "$config/skyvane.ini" | tr -d '\r') == 25 ]] ||
    fail "the save did not reach $config/skyvane.ini: $(cat -v "$config/skyvane.ini")"
[[ ! -e $system/skyvane.ini ]] || fail "a skyvane.ini was written beside the system's program"
alive "$background" || fail "the background copy ended"

# Another user's settings folder (here the same account with another XDG_CONFIG_HOME) is
# another scope: that copy is a background copy of its own, on its own file.
other=$work/other-config
XDG_CONFIG_HOME=$other launch "$system"
theirs=$LAUNCHED
wait_registered "$theirs"
stays_hidden "$theirs" "the other user's first copy"
[[ -f $other/skyvane/skyvane.ini ]] || fail "no skyvane.ini in \$XDG_CONFIG_HOME/skyvane"
[[ $(sed -n 2p "$config/skyvane.ini" | tr -d '\r') == 25 ]] || fail "the first user's file changed"

# Without the marker the file lives beside the program, and its copies are a scope of their own.
own=$work/own/lib/skyvane
start_background "$own"
wait_for 10 "skyvane.ini beside the program" test -f "$own/skyvane.ini"
stays_hidden "$BACKGROUND" "the first copy of the install without the marker"
start_settings "$own"
kill_now "$SETTINGS"
echo "per_user_settings: ok"
