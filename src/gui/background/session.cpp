#include "gui/background/session.h"

#include "gui/background/library.h"
#include "gui/background/thread.h"
#include "gui/xsmp/description.h"
#include "os/posix/fd.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string>

#include <sys/eventfd.h>
#include <unistd.h>

namespace skyvane::gui::background {

namespace {

// libSM, and libICE below it.
struct Sm {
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

} // namespace

struct SessionClient::Shared {
    std::string address;
    int toldFd = -1; // written by the thread when the session is over
    int stopFd = -1; // written by the copy when it no longer listens
    std::atomic<bool> sessionOver = false;
    Sm sm;

    ~Shared()
    {
        if (toldFd >= 0)
            ::close(toldFd);
        if (stopFd >= 0)
            ::close(stopFd);
    }
};

namespace {

using Shared = SessionClient::Shared;

struct Callbacks {
    static Shared& shared(SmPointer data) { return *static_cast<Shared*>(data); }
    // A checkpoint or a logout: nothing to save, nothing to ask, whatever the interaction
    // allowed.
    static void saveYourself(SmcConn connection, SmPointer data, int, Bool, int, Bool)
    {
        shared(data).sm.saveYourselfDone(connection, True);
    }
    static void die(SmcConn, SmPointer data) { shared(data).sessionOver = true; }
    static void saveComplete(SmcConn, SmPointer) {}
    static void shutdownCancelled(SmcConn, SmPointer) {}
};

// The whole of the copy's part in the session, from the connection to its end.
void takePart(Shared& shared)
{
    Sm& sm = shared.sm;
    if (!sm.found())
        return; // no session management, as without a session manager
    // libICE's default answer to a broken connection ends the program.
    sm.setIoErrorHandler([](IceConn) {});
    SmcCallbacks callbacks{};
    callbacks.save_yourself = {Callbacks::saveYourself, &shared};
    callbacks.die = {Callbacks::die, &shared};
    callbacks.save_complete = {Callbacks::saveComplete, &shared};
    callbacks.shutdown_cancelled = {Callbacks::shutdownCancelled, &shared};
    char* clientId = nullptr;
    char error[256] = {};
    SmcConn connection =
        sm.openConnection(shared.address.data(), &shared, SmProtoMajor, SmProtoMinor,
                          SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                              SmcShutdownCancelledProcMask,
                          &callbacks, nullptr, &clientId, sizeof error, error);
    std::free(clientId);
    if (!connection)
        return; // no session management, as without a session manager
    const int fd = sm.connectionNumber(sm.iceConnection(connection));
    // libICE leaves its socket open across exec; the programs the copy starts have no business
    // with the session manager.
    (void)os::posix::setCloseOnExec(fd, true);
    xsmp::describe(sm.setProperties, connection);
    pollfd polled[2] = {{fd, POLLIN, 0}, {shared.stopFd, POLLIN, 0}};
    while (!shared.sessionOver) {
        if (::poll(polled, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (polled[1].revents != 0)
            break;
        if (sm.processMessages(sm.iceConnection(connection), nullptr, nullptr) ==
            IceProcessMessagesIOError)
            break; // the manager went away
    }
    sm.closeConnection(connection, 0, nullptr);
}

void* sessionThread(void* argument)
{
    const std::unique_ptr<std::shared_ptr<Shared>> held(
        static_cast<std::shared_ptr<Shared>*>(argument));
    Shared& shared = **held;
    takePart(shared);
    if (shared.sessionOver) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t told = ::write(shared.toldFd, &one, sizeof one);
    }
    return nullptr;
}

} // namespace

SessionClient::SessionClient(EventLoop& loop, std::function<void()> die)
    : loop_(loop), die_(std::move(die))
{
    const char* address = std::getenv("SESSION_MANAGER");
    if (!address || !*address)
        return;
    auto shared = std::make_shared<Shared>();
    shared->address = address;
    shared->toldFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shared->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shared->toldFd < 0 || shared->stopFd < 0)
        return; // no session management, as without a session manager
    auto* argument = new std::shared_ptr<Shared>(shared);
    if (startDetached(sessionThread, argument) != 0) {
        delete argument;
        return;
    }
    shared_ = std::move(shared);
    loop_.watch(shared_->toldFd, [this] { told(); });
}

SessionClient::~SessionClient()
{
    if (!shared_)
        return;
    loop_.unwatch(shared_->toldFd);
    // A thread still waiting for the manager's first answer hears this only once it comes.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t stopped = ::write(shared_->stopFd, &one, sizeof one);
}

void SessionClient::told()
{
    std::uint64_t count = 0;
    if (::read(shared_->toldFd, &count, sizeof count) != sizeof count)
        return;
    loop_.unwatch(shared_->toldFd);
    die_();
}

} // namespace skyvane::gui::background
