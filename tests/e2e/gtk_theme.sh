#!/usr/bin/env bash
# On a desktop whose Qt uses the GTK platform theme (GNOME, Xfce, MATE, Cinnamon with Debian's
# qt6-gtk-platformtheme), the file dialog still offers every bitmap, .BMP ones too, and takes
# a name that does not exist yet: the dialog tests run there, on a real X server.
source "$(dirname "$0")/../lib/x11.sh"
: "${FILE_DIALOG_TEST:?set FILE_DIALOG_TEST to the built file_dialog_test}"
[[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so ]] ||
    ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1 ||
    skip "qt6-gtk-platformtheme is not installed"
start_x
XDG_CONFIG_HOME=$work/config XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORM=xcb SKYVANE_EXPECT_THEME=gtk3 "$FILE_DIALOG_TEST" ||
    fail "the file dialog tests failed under the GTK platform theme"
echo "gtk_theme: ok"
