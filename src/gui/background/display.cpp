#include "gui/background/display.h"

#include "core/command_line.h"
#include "gui/background/library.h"
#include "gui/background/x11_setup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace skyvane::gui::background {

namespace {

core::Bytes environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? core::Bytes(value) : core::Bytes();
}

// A connection that no program of the copy's starts inherits.
void keepFromChildren(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// libxcb, which knows every form of display name and of authorisation.
struct Xcb {
    Library library{"libxcb.so.1"};
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_get_file_descriptor) fileDescriptor = nullptr;
    decltype(&xcb_poll_for_event) pollForEvent = nullptr;

    bool found()
    {
        return library.find(connect, "xcb_connect") &&
               library.find(hasError, "xcb_connection_has_error") &&
               library.find(disconnect, "xcb_disconnect") &&
               library.find(fileDescriptor, "xcb_get_file_descriptor") &&
               library.find(pollForEvent, "xcb_poll_for_event");
    }
};

// The X server, through libxcb.
class X11 final : public Display {
public:
    X11(std::unique_ptr<Xcb> xcb, xcb_connection_t* connection)
        : xcb_(std::move(xcb)), connection_(connection)
    {
        keepFromChildren(fd());
    }
    ~X11() override { xcb_->disconnect(connection_); }

    int fd() const override { return xcb_->fileDescriptor(connection_); }
    bool stillOpen() override
    {
        while (xcb_generic_event_t* event = xcb_->pollForEvent(connection_))
            std::free(event);
        return xcb_->hasError(connection_) == 0;
    }
    bool isX11() const override { return true; }

private:
    std::unique_ptr<Xcb> xcb_;
    xcb_connection_t* connection_;
};

// A socket of the server's that this program holds itself: the Wayland compositor's, spoken to
// not at all, or the X server's, once the set-up is done. A client that makes no request is
// sent next to nothing (an X server tells every client of a new keyboard mapping, which is
// read and let go), and the socket hangs up when the server ends. No client library is needed
// for that, and none is loaded.
class Socket final : public Display {
public:
    Socket(int fd, bool x11) : fd_(fd), x11_(x11) { keepFromChildren(fd_); }
    ~Socket() override { ::close(fd_); }

    int fd() const override { return fd_; }
    bool stillOpen() override
    {
        char ignored[4096];
        for (;;) {
            const ssize_t got = ::recv(fd_, ignored, sizeof ignored, MSG_DONTWAIT);
            if (got > 0)
                continue;
            if (got < 0 && errno == EINTR)
                continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    bool isX11() const override { return x11_; }

private:
    int fd_;
    bool x11_;
};

core::Bytes refusedBy(const core::Bytes& reason)
{
    return "it refused the connection: " + reason;
}

// Standard error sent nowhere for a moment; what to give restoreStandardError.
int quietStandardError()
{
    const int kept = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kept >= 0 && nowhere >= 0)
        ::dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0)
        ::close(nowhere);
    return kept;
}

void restoreStandardError(int kept)
{
    if (kept < 0)
        return;
    ::dup2(kept, STDERR_FILENO);
    ::close(kept);
}

// Where libwayland-client would connect: the descriptor WAYLAND_SOCKET hands over, or the
// socket WAYLAND_DISPLAY names, a path of its own or a name in XDG_RUNTIME_DIR.
core::Result<int, core::Bytes> waylandSocket(const core::Bytes& display)
{
    if (const core::Bytes handed = environment("WAYLAND_SOCKET"); !handed.empty()) {
        char* end = nullptr;
        const long fd = std::strtol(handed.c_str(), &end, 10);
        // It serves one client, this one; the Qt program connects by the display's name.
        ::unsetenv("WAYLAND_SOCKET");
        if (*end == '\0' && fd >= 0 && ::fcntl(static_cast<int>(fd), F_GETFD) >= 0)
            return static_cast<int>(fd);
        return core::fail(core::Bytes("WAYLAND_SOCKET names no open socket"));
    }
    core::Bytes path = display.empty() ? core::Bytes("wayland-0") : display;
    if (path[0] != '/') {
        const core::Bytes runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return core::fail(core::Bytes("XDG_RUNTIME_DIR is not set"));
        path = runtime + '/' + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return core::fail(core::Bytes("the socket's path is too long"));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return core::fail(core::Bytes(std::strerror(errno)));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int code = errno;
        ::close(fd);
        return core::fail(path + ": " + std::strerror(code));
    }
    return fd;
}

} // namespace

core::Result<std::unique_ptr<Display>, core::Bytes> Display::connect()
{
    namespace commandLine = core::commandLine;
    const core::Bytes wayland = environment("WAYLAND_DISPLAY");
    const core::Bytes x11 = environment("DISPLAY");
    const bool waylandNamed = !wayland.empty() || !environment("WAYLAND_SOCKET").empty();
    if (!waylandNamed && x11.empty())
        return core::fail(commandLine::needsGraphicalSession());
    // A Wayland session names both, DISPLAY for its X server, which may be started only for
    // the X clients that connect: the compositor is the session.
    core::Bytes waylandFailure;
    if (waylandNamed) {
        core::Result<int, core::Bytes> socket = waylandSocket(wayland);
        if (socket)
            return std::unique_ptr<Display>(std::make_unique<Socket>(socket.value(), false));
        waylandFailure = socket.error();
        if (x11.empty())
            return core::fail(commandLine::cannotReachDisplay(
                "the Wayland compositor of WAYLAND_DISPLAY=" + wayland, waylandFailure));
    }
    const LocalX11 local = connectToLocalX11(x11);
    if (local.fd)
        return std::unique_ptr<Display>(std::make_unique<Socket>(*local.fd, true));
    // Any other display, a server elsewhere, or one that refused: libxcb knows every other way
    // in. Where the server has refused already, libxcb's own report of it would be a second
    // line, so the program's one line gives the server's words instead.
    auto xcb = std::make_unique<Xcb>();
    const core::Bytes where = "the X server of DISPLAY=" + x11;
    if (!xcb->found())
        return core::fail(commandLine::cannotReachDisplay(
            where, local.refusal.empty() ? "libxcb.so.1 is missing" : refusedBy(local.refusal)));
    int screen = 0;
    const int stderrKept = local.refusal.empty() ? -1 : quietStandardError();
    xcb_connection_t* connection = xcb->connect(nullptr, &screen);
    restoreStandardError(stderrKept);
    if (const int error = xcb->hasError(connection); error != 0) {
        xcb->disconnect(connection);
        core::Bytes why = error == XCB_CONN_CLOSED_PARSE_ERR
                              ? "that is no display's name"
                              : "no server answers there, or it refused the connection";
        if (!local.refusal.empty())
            why = refusedBy(local.refusal);
        if (!waylandFailure.empty())
            why += " (Wayland: " + waylandFailure + ")";
        return core::fail(commandLine::cannotReachDisplay(where, why));
    }
    return std::unique_ptr<Display>(std::make_unique<X11>(std::move(xcb), connection));
}

} // namespace skyvane::gui::background
