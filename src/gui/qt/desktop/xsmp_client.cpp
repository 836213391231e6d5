#include "gui/qt/desktop/xsmp_client.h"

#include "gui/qt/dialogs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>

// After Qt: libSM's headers define names (Status, Bool) that Qt's would take for their own.
#include "gui/xsmp/description.h"

namespace skyvane::gui::qt {

namespace {

SmcConn smc(void* connection)
{
    return static_cast<SmcConn>(connection);
}

} // namespace

struct XsmpClient::Callbacks {
    static XsmpClient& self(SmPointer data) { return *static_cast<XsmpClient*>(data); }
    static void saveYourself(SmcConn, SmPointer data, int, Bool shutdown, int interactStyle, Bool)
    {
        self(data).saveYourself(shutdown, interactStyle);
    }
    static void die(SmcConn, SmPointer data) { self(data).die(); }
    static void saveComplete(SmcConn, SmPointer) {}
    static void shutdownCancelled(SmcConn, SmPointer data) { self(data).shutdownCancelled(); }
    static void interact(SmcConn, SmPointer data) { self(data).interact(); }
};

QByteArray XsmpClient::takeAddress()
{
    const QByteArray address = qgetenv("SESSION_MANAGER");
    qunsetenv("SESSION_MANAGER");
    return address;
}

XsmpClient::XsmpClient(const QByteArray& address, core::Form1& rules, Dialogs& dialogs)
    : rules_(rules), dialogs_(dialogs)
{
    // XSMP belongs to X11 sessions; a Wayland client has no business there even when the
    // address was inherited.
    if (address.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // libICE's default answer to a broken connection ends the program, edits and all; a
    // session manager that goes away leaves the copy running without one.
    IceSetIOErrorHandler([](IceConn) {});
    SmcCallbacks callbacks{};
    callbacks.save_yourself = {Callbacks::saveYourself, this};
    callbacks.die = {Callbacks::die, this};
    callbacks.save_complete = {Callbacks::saveComplete, this};
    callbacks.shutdown_cancelled = {Callbacks::shutdownCancelled, this};
    char* clientId = nullptr;
    char error[256] = {};
    QByteArray addressCopy = address;
    SmcConn connection =
        SmcOpenConnection(addressCopy.data(), this, SmProtoMajor, SmProtoMinor,
                          SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                              SmcShutdownCancelledProcMask,
                          &callbacks, nullptr, &clientId, sizeof error, error);
    std::free(clientId);
    if (!connection)
        return; // no session management, as without a session manager
    connection_ = connection;
    xsmp::describe(SmcSetProperties, connection);
    notifier_ = std::make_unique<QSocketNotifier>(
        IceConnectionNumber(SmcGetIceConnection(connection)), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &XsmpClient::processMessages);
}

XsmpClient::~XsmpClient()
{
    close();
}

void XsmpClient::processMessages()
{
    if (connection_ && IceProcessMessages(SmcGetIceConnection(smc(connection_)), nullptr,
                                          nullptr) == IceProcessMessagesIOError)
        close();
}

void XsmpClient::close()
{
    if (!connection_)
        return;
    notifier_.reset();
    SmcCloseConnection(smc(connection_), 0, nullptr);
    connection_ = nullptr;
}

void XsmpClient::saveDone()
{
    if (connection_)
        SmcSaveYourselfDone(smc(connection_), True);
}

void XsmpClient::saveYourself(bool shutdown, int interactStyle)
{
    // A checkpoint saves the session while it goes on: there is nothing of ours in it to save,
    // and nothing to ask.
    if (!shutdown || !rules_.visible()) {
        saveDone();
        return;
    }
    // Only "Any" lets a program ask what it likes; "Errors" is for reporting a failure. Where
    // no question is allowed, the settings copy ends with the session, at DIE.
    if (interactStyle != SmInteractStyleAny) {
        [[maybe_unused]] const bool ends = rules_.sessionEnding(false);
        saveDone();
        return;
    }
    awaitingInteraction_ = true;
    SmcInteractRequest(smc(connection_), SmDialogNormal, Callbacks::interact, this);
}

void XsmpClient::interact()
{
    if (!awaitingInteraction_)
        return;
    awaitingInteraction_ = false;
    // The question runs a nested event loop; it waits outside libICE's dispatch of this
    // message, so that the session manager's next messages are read as they come.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!connection_)
                return;
            asking_ = true;
            const bool goOn = rules_.sessionEnding(true);
            asking_ = false;
            if (!connection_)
                return;
            SmcInteractDone(smc(connection_), goOn ? False : True);
            saveDone();
        },
        Qt::QueuedConnection);
}

void XsmpClient::shutdownCancelled()
{
    // A grant that never came: the save is done, and the copy goes on.
    if (awaitingInteraction_) {
        awaitingInteraction_ = false;
        saveDone();
    }
}

void XsmpClient::die()
{
    // The session is over: end at once, whatever is open, and never ask.
    close();
    dialogs_.endNow();
}

} // namespace skyvane::gui::qt
