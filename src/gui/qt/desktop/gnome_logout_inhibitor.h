#pragma once

#include <QObject>

class QWidget;

namespace skyvane::gui::qt {

// GNOME's session manager (org.gnome.SessionManager on the session bus): while a settings
// window is open, the copy holds an inhibitor of logging out, so that GNOME's logout dialog
// names Skyvane and the user can go back and save. Qt 6.4 has no session management on
// Wayland, and without this a logout there ends the copy without its question. Where the
// copy already speaks XSMP to a session manager (GNOME on X11 does both), that one asks, and
// this stays away, so that the user is asked once. Nothing happens where no such service is
// on the bus.
class GnomeLogoutInhibitor final : public QObject {
public:
    explicit GnomeLogoutInhibitor(QWidget* window);
};

} // namespace skyvane::gui::qt
