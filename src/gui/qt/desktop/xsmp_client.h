#pragma once

#include "core/form1.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class QSocketNotifier;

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

} // namespace skyvane::gui::qt
