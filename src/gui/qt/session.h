#pragma once

#include "core/form1.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class QSocketNotifier;
class QWidget;

namespace skyvane::gui::qt {

class Dialogs;

// The X11 session manager (XSMP), spoken by the program itself on libSM rather than through
// Qt. Qt 6.4 hands both a checkpoint and a logout to the same commitDataRequest, and its
// QSessionManager cannot tell them apart (the shutdown flag of SAVE YOURSELF stays inside its
// xcb plugin, whose headers Debian does not ship), so it would ask "Do you want to save
// changes?" at every checkpoint, and after DIE where no question was allowed. Here a
// checkpoint never asks, a logout asks only where the session manager allows interaction, and
// DIE ends the copy at once.
class XsmpClient final : public QObject {
public:
    // Takes the session manager's address out of the environment, so that Qt's own client
    // does not connect beside this one. Call before the QApplication is made.
    static QByteArray takeAddress();

    // Connects when address is not empty; without a session manager it does nothing.
    XsmpClient(const QByteArray& address, core::Form1& rules, Dialogs& dialogs);
    ~XsmpClient() override;

    bool connected() const { return connection_ != nullptr; }

    // libSM's callbacks.
    struct Callbacks;

private:
    void saveYourself(bool shutdown, int interactStyle);
    void interact();
    void die();
    void shutdownCancelled();
    void processMessages();
    void close();
    void saveDone();

    core::Form1& rules_;
    Dialogs& dialogs_;
    void* connection_ = nullptr; // SmcConn
    std::unique_ptr<QSocketNotifier> notifier_;
    bool awaitingInteraction_ = false;
    bool asking_ = false;
};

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
