#include "gui/background/session.h"

#include "gui/background/library.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <vector>

#include <unistd.h>

namespace skyvane::gui::background {

// libSM, and libICE below it.
struct SessionClient::Sm {
    Library library{"libSM.so.6"};
    decltype(&IceSetIOErrorHandler) setIoErrorHandler = nullptr;
    decltype(&IceConnectionNumber) connectionNumber = nullptr;
    decltype(&IceProcessMessages) processMessages = nullptr;
    decltype(&SmcOpenConnection) openConnection = nullptr;
    decltype(&SmcCloseConnection) closeConnection = nullptr;
    decltype(&SmcGetIceConnection) iceConnection = nullptr;
    decltype(&SmcSetProperties) setProperties = nullptr;
    decltype(&SmcSaveYourselfDone) saveYourselfDone = nullptr;

    bool found()
    {
        return library.find(setIoErrorHandler, "IceSetIOErrorHandler") &&
               library.find(connectionNumber, "IceConnectionNumber") &&
               library.find(processMessages, "IceProcessMessages") &&
               library.find(openConnection, "SmcOpenConnection") &&
               library.find(closeConnection, "SmcCloseConnection") &&
               library.find(iceConnection, "SmcGetIceConnection") &&
               library.find(setProperties, "SmcSetProperties") &&
               library.find(saveYourselfDone, "SmcSaveYourselfDone");
    }
};

namespace {

SmcConn smc(void* connection)
{
    return static_cast<SmcConn>(connection);
}

// One property of text values (SmLISTofARRAY8); a single value for SmARRAY8.
void setTextProperty(const SessionClient::Sm& sm, SmcConn connection, const char* name,
                     const std::vector<std::string>& values)
{
    std::vector<SmPropValue> parts;
    for (const std::string& value : values)
        parts.push_back({static_cast<int>(value.size()), const_cast<char*>(value.data())});
    SmProp property{const_cast<char*>(name),
                    const_cast<char*>(values.size() == 1 ? SmARRAY8 : SmLISTofARRAY8),
                    static_cast<int>(parts.size()), parts.data()};
    SmProp* list[] = {&property};
    sm.setProperties(connection, 1, list);
}

// What every client tells the session manager. No copy asks to be restarted: a session that
// restores its programs would start the copy again at the next login, on top of the
// start-at-login entry, and the second one would open a settings window.
void describe(const SessionClient::Sm& sm, SmcConn connection)
{
    char path[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string program =
        length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string("skyvane");
    const passwd* user = ::getpwuid(::getuid());
    setTextProperty(sm, connection, SmProgram, {program});
    setTextProperty(sm, connection, SmUserID, {user ? user->pw_name : std::to_string(::getuid())});
    setTextProperty(sm, connection, SmRestartCommand, {program});
    setTextProperty(sm, connection, SmCloneCommand, {program});
    char never = SmRestartNever;
    SmPropValue hintValue{1, &never};
    SmProp hint{const_cast<char*>(SmRestartStyleHint), const_cast<char*>(SmCARD8), 1, &hintValue};
    SmProp* list[] = {&hint};
    sm.setProperties(connection, 1, list);
}

} // namespace

struct SessionClient::Callbacks {
    static SessionClient& self(SmPointer data) { return *static_cast<SessionClient*>(data); }
    // A checkpoint or a logout: nothing to save, nothing to ask, whatever the interaction
    // allowed.
    static void saveYourself(SmcConn connection, SmPointer data, int, Bool, int, Bool)
    {
        self(data).sm_->saveYourselfDone(connection, True);
    }
    static void die(SmcConn, SmPointer data)
    {
        SessionClient& client = self(data);
        client.close();
        client.die_();
    }
    static void saveComplete(SmcConn, SmPointer) {}
    static void shutdownCancelled(SmcConn, SmPointer) {}
};

SessionClient::SessionClient(EventLoop& loop, std::function<void()> die)
    : loop_(loop), die_(std::move(die))
{
    const char* address = std::getenv("SESSION_MANAGER");
    if (!address || !*address)
        return;
    sm_ = std::make_unique<Sm>();
    if (!sm_->found())
        return; // no session management, as without a session manager
    // libICE's default answer to a broken connection ends the program.
    sm_->setIoErrorHandler([](IceConn) {});
    SmcCallbacks callbacks{};
    callbacks.save_yourself = {Callbacks::saveYourself, this};
    callbacks.die = {Callbacks::die, this};
    callbacks.save_complete = {Callbacks::saveComplete, this};
    callbacks.shutdown_cancelled = {Callbacks::shutdownCancelled, this};
    char* clientId = nullptr;
    char error[256] = {};
    std::string addressCopy = address;
    SmcConn connection =
        sm_->openConnection(addressCopy.data(), this, SmProtoMajor, SmProtoMinor,
                            SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                SmcShutdownCancelledProcMask,
                            &callbacks, nullptr, &clientId, sizeof error, error);
    std::free(clientId);
    if (!connection)
        return; // no session management, as without a session manager
    connection_ = connection;
    describe(*sm_, connection);
    fd_ = sm_->connectionNumber(sm_->iceConnection(connection));
    // libICE leaves its socket open across exec; the programs the copy starts have no business
    // with the session manager.
    if (const int flags = ::fcntl(fd_, F_GETFD); flags >= 0)
        ::fcntl(fd_, F_SETFD, flags | FD_CLOEXEC);
    loop_.watch(fd_, [this] { processMessages(); });
}

SessionClient::~SessionClient()
{
    close();
}

void SessionClient::processMessages()
{
    if (connection_ && sm_->processMessages(sm_->iceConnection(smc(connection_)), nullptr,
                                            nullptr) == IceProcessMessagesIOError)
        close();
}

void SessionClient::close()
{
    if (!connection_)
        return;
    loop_.unwatch(fd_);
    sm_->closeConnection(smc(connection_), 0, nullptr);
    connection_ = nullptr;
    fd_ = -1;
}

} // namespace skyvane::gui::background
