#include "gui/background/display.h"

#include "core/command_line.h"
#include "gui/background/library.h"
#include "gui/background/thread.h"
#include "os/posix/fd.h"

#include <X11/Xauth.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <string_view>
#include <utility>
#include <xcb/xcb.h>

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

namespace skyvane::gui::background {

namespace {

// What the wait before the copy starts allows, and what the whole connection may take, in
// seconds of the copy's clock. A server of this machine answers in milliseconds.
constexpr int atOnceSeconds = 1;
constexpr int limitSeconds = 60;
// An authority file holds an entry of a few dozen bytes per display; one larger than this is
// no authority file, and is not read.
constexpr off_t largestAuthorityFile = 1 << 20;
// What the server says where it refuses (libxcb writes it on the standard error) is short.
constexpr std::size_t longestRefusal = 4096;
// The X11 family numbers of an authority file's entries.
constexpr unsigned short familyInternet = 0;
constexpr unsigned short familyInternet6 = 6;
constexpr unsigned short familyLocal = 256;
constexpr unsigned short familyWild = 65535;
constexpr char cookieName[] = "MIT-MAGIC-COOKIE-1";

core::Bytes environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? core::Bytes(value) : core::Bytes();
}

// A connection that no program of the copy's starts inherits.
void keepFromChildren(int fd)
{
    (void)os::posix::setCloseOnExec(fd, true);
}

void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A timer of the copy's clock that fires once, seconds from now; -1 where none can be made.
int timerIn(int seconds)
{
    int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    const itimerspec once{{0, 0}, {seconds, 0}};
    if (fd >= 0 && ::timerfd_settime(fd, 0, &once, nullptr) != 0)
        closeIfOpen(fd);
    return fd;
}

// libxcb, which speaks the X11 protocol, and libXau below it, which reads authority files.
struct Xcb {
    Library library{"libxcb.so.1"};
    Library xau{"libXau.so.6"};
    decltype(&xcb_parse_display) parseDisplay = nullptr;
    decltype(&xcb_connect_to_fd) connectToFd = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_get_file_descriptor) fileDescriptor = nullptr;
    decltype(&xcb_poll_for_event) pollForEvent = nullptr;
    decltype(&XauFileName) authorityFileName = nullptr;
    decltype(&XauReadAuth) readAuth = nullptr;
    decltype(&XauDisposeAuth) disposeAuth = nullptr;

    bool found()
    {
        return library.find(parseDisplay, "xcb_parse_display") &&
               library.find(connectToFd, "xcb_connect_to_fd") &&
               library.find(hasError, "xcb_connection_has_error") &&
               library.find(disconnect, "xcb_disconnect") &&
               library.find(fileDescriptor, "xcb_get_file_descriptor") &&
               library.find(pollForEvent, "xcb_poll_for_event") &&
               xau.find(authorityFileName, "XauFileName") && xau.find(readAuth, "XauReadAuth") &&
               xau.find(disposeAuth, "XauDisposeAuth");
    }
};

// The X server, through libxcb.
class X11 final : public Display {
public:
    X11(std::shared_ptr<Xcb> xcb, xcb_connection_t* connection)
        : xcb_(std::move(xcb)), connection_(connection)
    {
        keepFromChildren(fd());
    }
    ~X11() override { xcb_->disconnect(connection_); }

    int fd() const override { return xcb_->fileDescriptor(connection_); }
    bool stillOpen() override
    {
        // libxcb reads only what has come, and never waits for the rest of an event.
        while (xcb_generic_event_t* event = xcb_->pollForEvent(connection_))
            std::free(event);
        return xcb_->hasError(connection_) == 0;
    }
    bool isX11() const override { return true; }

private:
    std::shared_ptr<Xcb> xcb_;
    xcb_connection_t* connection_;
};

// The Wayland compositor's socket, spoken to not at all: it hangs up when the compositor
// ends. No client library is needed for that, and none is loaded.
class Wayland final : public Display {
public:
    explicit Wayland(int fd) : fd_(fd) { keepFromChildren(fd_); }
    ~Wayland() override { ::close(fd_); }

    int fd() const override { return fd_; }
    bool stillOpen() override
    {
        char ignored[4096];
        for (;;) {
            const ssize_t got = ::recv(fd_, ignored, sizeof ignored, MSG_DONTWAIT);
            if (got > 0 || (got < 0 && errno == EINTR))
                continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    bool isX11() const override { return false; }

private:
    int fd_;
};

} // namespace

// What the copy and its connecting thread share. The thread holds it until it ends, so a
// copy that has given up, or ended, leaves it nothing dangling.
struct DisplayConnection::Shared {
    // Set before the thread starts.
    core::Bytes wayland;    // WAYLAND_DISPLAY, where the session names a compositor by it
    int handedWayland = -1; // the descriptor WAYLAND_SOCKET handed over
    bool waylandNamed = false;
    core::Bytes x11;  // DISPLAY
    int doneFd = -1;  // written once the outcome is in
    int abortFd = -1; // written once the copy gives up

    std::mutex mutex;
    bool finished = false;
    bool abandoned = false;
    int settingUp = -1; // the socket that libxcb sets up the connection on, meanwhile

    // The outcome: the display, or what to tell the user (where, why, and whether the server
    // itself refused, in which case libxcb has written its words on the standard error).
    std::unique_ptr<Display> display;
    core::Bytes where;
    core::Bytes why;
    bool refused = false;

    ~Shared()
    {
        closeIfOpen(doneFd);
        closeIfOpen(abortFd);
        closeIfOpen(handedWayland);
    }
};

namespace {

using Shared = DisplayConnection::Shared;

// Waits until fd is ready for events; false where the copy gave up first.
bool readyUnlessAbandoned(int fd, short events, int abortFd, int timeoutMs = -1)
{
    pollfd polled[2] = {{fd, events, 0}, {abortFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(polled, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready >= 0 && polled[1].revents == 0;
    }
}

// A stream socket connected to address, or the errno of why not. The connect waits for
// nothing the copy could not give up on: a full queue of a Unix socket, an unanswered TCP
// handshake.
core::Result<int, int> connectSocket(const sockaddr* address, socklen_t length, int abortFd)
{
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return core::fail(errno);
    for (;;) {
        if (::connect(fd, address, length) == 0)
            return fd;
        int code = errno;
        if (code == EINTR)
            continue;
        if (code == EAGAIN) {
            // A Unix socket whose server takes no more clients for now: again, shortly.
            pollfd aborted{abortFd, POLLIN, 0};
            if (::poll(&aborted, 1, 50) == 0)
                continue;
            code = ECANCELED;
        } else if (code == EINPROGRESS) {
            socklen_t size = sizeof code;
            if (!readyUnlessAbandoned(fd, POLLOUT, abortFd))
                code = ECANCELED;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0)
                code = errno;
            if (code == 0)
                return fd;
        }
        ::close(fd);
        return core::fail(code);
    }
}

core::Result<int, int> connectUnix(const core::Bytes& path, bool abstract, int abortFd)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path)
        return core::fail(ENAMETOOLONG);
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + 1);
    return connectSocket(reinterpret_cast<const sockaddr*>(&address), length, abortFd);
}

core::Bytes reasonOf(int code)
{
    return code == ECANCELED ? core::Bytes("it did not answer") : core::Bytes(std::strerror(code));
}

// The socket of the X server that host and number name, the way libxcb finds it: a server of
// this machine by its abstract socket, else its socket in /tmp/.X11-unix; any other over TCP.
core::Result<int, core::Bytes> serverSocket(const core::Bytes& host, int number, int abortFd)
{
    if (host.empty() || host == "unix") {
        const core::Bytes path = "/tmp/.X11-unix/X" + std::to_string(number);
        core::Result<int, int> fd = connectUnix(path, true, abortFd);
        if (!fd && fd.error() != ECANCELED)
            fd = connectUnix(path, false, abortFd);
        if (fd)
            return fd.value();
        return core::fail(path + ": " + reasonOf(fd.error()));
    }
    // The name lookup cannot be given up on; it holds up this thread alone.
    addrinfo wanted{};
    wanted.ai_socktype = SOCK_STREAM;
    wanted.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const core::Bytes port = std::to_string(6000 + number);
    if (const int error = ::getaddrinfo(host.c_str(), port.c_str(), &wanted, &found); error != 0)
        return core::fail(host + ": " + ::gai_strerror(error));
    core::Bytes why = host + ": no address";
    for (addrinfo* each = found; each; each = each->ai_next) {
        const core::Result<int, int> fd = connectSocket(each->ai_addr, each->ai_addrlen, abortFd);
        if (fd) {
            ::freeaddrinfo(found);
            return fd.value();
        }
        why = host + ":" + port + ": " + reasonOf(fd.error());
        if (fd.error() == ECANCELED)
            break;
    }
    ::freeaddrinfo(found);
    return core::fail(why);
}

// The authority file's bytes where it is a file of a sensible size, read in one bounded go:
// a FIFO, a device or a file of any size would otherwise hold up the connection for good.
std::optional<core::Bytes> authorityBytes(const char* name)
{
    if (!name)
        return std::nullopt;
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    core::Bytes bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size <= largestAuthorityFile) {
        // One that changes its size while it is read is written to meanwhile: no cookie is
        // taken from it.
        if (os::posix::readToEnd(fd, bytes, largestAuthorityFile) != 0 ||
            static_cast<off_t>(bytes.size()) != status.st_size)
            bytes.clear();
    }
    ::close(fd);
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

// The address by which an authority file names the server at the other end of fd, as libxcb
// names it: a server of this machine by the machine's name, any other by its address.
struct Peer {
    unsigned short family = familyLocal;
    core::Bytes address;
};
Peer peerOf(int fd)
{
    Peer peer;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        if (address.ss_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(address);
            if (in.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
                peer.family = familyInternet;
                peer.address.assign(reinterpret_cast<const char*>(&in.sin_addr), 4);
            }
        } else if (address.ss_family == AF_INET6) {
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
            peer.family = familyInternet6;
            peer.address.assign(reinterpret_cast<const char*>(&in6.sin6_addr), 16);
        }
    }
    if (peer.family == familyLocal) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0)
            peer.address = host;
    }
    return peer;
}

// The cookie of the user's authority file for the server of display number at the other end
// of fd; empty where it holds none. libXau reads the entries; the first that names this server
// (or any) and this display (or any) is the one, as libXau's own lookup takes it.
core::Bytes cookieFor(const Xcb& xcb, int fd, int number)
{
    std::optional<core::Bytes> bytes = authorityBytes(xcb.authorityFileName());
    if (!bytes)
        return {};
    std::FILE* file = ::fmemopen(bytes->data(), bytes->size(), "rb");
    if (!file)
        return {};
    const Peer peer = peerOf(fd);
    const core::Bytes display = std::to_string(number);
    const std::string_view wantedName = cookieName;
    core::Bytes cookie;
    // A record cut short ends the reading, as libXau's own lookup stops there.
    while (Xauth* entry = xcb.readAuth(file)) {
        const std::string_view address(entry->address, entry->address_length);
        const std::string_view entryDisplay(entry->number, entry->number_length);
        const std::string_view name(entry->name, entry->name_length);
        const bool server = entry->family == familyWild ||
                            (entry->family == peer.family && address == peer.address);
        const bool found =
            server && (entryDisplay.empty() || entryDisplay == display) && name == wantedName;
        if (found)
            cookie.assign(entry->data, entry->data_length);
        xcb.disposeAuth(entry);
        if (found)
            break;
    }
    std::fclose(file);
    return cookie;
}

// Connects to the X server of shared.x11; the outcome goes into shared.
void connectX11(Shared& shared, const core::Bytes& waylandFailure)
{
    shared.where = "the X server of DISPLAY=" + shared.x11;
    const auto failed = [&](core::Bytes why) {
        if (!waylandFailure.empty())
            why += " (Wayland: " + waylandFailure + ")";
        shared.why = std::move(why);
    };
    auto xcb = std::make_shared<Xcb>();
    if (!xcb->found())
        return failed("libxcb.so.1 is missing");
    char* host = nullptr;
    int number = 0;
    int screen = 0;
    if (!xcb->parseDisplay(shared.x11.c_str(), &host, &number, &screen))
        return failed("that is no display's name");
    const core::Bytes hostName = host ? host : "";
    std::free(host);
    core::Result<int, core::Bytes> socket = serverSocket(hostName, number, shared.abortFd);
    if (!socket)
        return failed("no server answers there (" + socket.error() + ")");
    const core::Bytes cookie = cookieFor(*xcb, socket.value(), number);
    xcb_auth_info_t auth{};
    if (!cookie.empty()) {
        auth.namelen = static_cast<int>(std::strlen(cookieName));
        auth.name = const_cast<char*>(cookieName);
        auth.datalen = static_cast<int>(cookie.size());
        auth.data = const_cast<char*>(cookie.data());
    }
    // libxcb closes the descriptor it is given, whenever it likes; this one stays the thread's
    // until libxcb is done, so that the copy can shut the connection down meanwhile.
    int handed = ::fcntl(socket.value(), F_DUPFD_CLOEXEC, 0);
    {
        std::lock_guard lock(shared.mutex);
        if (shared.abandoned || handed < 0) {
            ::close(socket.value());
            closeIfOpen(handed);
            return failed("it did not answer");
        }
        shared.settingUp = socket.value();
    }
    xcb_connection_t* connection = xcb->connectToFd(handed, cookie.empty() ? nullptr : &auth);
    {
        std::lock_guard lock(shared.mutex);
        shared.settingUp = -1;
        ::close(socket.value());
    }
    if (xcb->hasError(connection) != 0) {
        xcb->disconnect(connection);
        shared.refused = true;
        return failed("it refused the connection, or did not answer");
    }
    shared.display = std::make_unique<X11>(std::move(xcb), connection);
}

// Where libwayland-client would connect: the descriptor WAYLAND_SOCKET handed over, or the
// socket WAYLAND_DISPLAY names, a path of its own or a name in XDG_RUNTIME_DIR.
core::Result<int, core::Bytes> waylandSocket(Shared& shared, const core::Bytes& runtime)
{
    if (shared.handedWayland >= 0)
        return std::exchange(shared.handedWayland, -1);
    core::Bytes path = shared.wayland.empty() ? core::Bytes("wayland-0") : shared.wayland;
    if (path[0] != '/') {
        if (runtime.empty())
            return core::fail(core::Bytes("XDG_RUNTIME_DIR is not set"));
        path = runtime + '/' + path;
    }
    const core::Result<int, int> fd = connectUnix(path, false, shared.abortFd);
    if (!fd)
        return core::fail(path + ": " + reasonOf(fd.error()));
    return fd.value();
}

void connectOnThread(Shared& shared, const core::Bytes& runtime, const core::Bytes& handedError)
{
    core::Bytes waylandFailure = handedError;
    if (shared.waylandNamed && handedError.empty()) {
        core::Result<int, core::Bytes> socket = waylandSocket(shared, runtime);
        if (socket) {
            shared.display = std::make_unique<Wayland>(socket.value());
            return;
        }
        waylandFailure = socket.error();
    }
    if (shared.x11.empty()) {
        shared.where = "the Wayland compositor of WAYLAND_DISPLAY=" + shared.wayland;
        shared.why = waylandFailure;
        return;
    }
    connectX11(shared, waylandFailure);
}

struct ThreadStart {
    std::shared_ptr<Shared> shared;
    core::Bytes runtime;
    core::Bytes handedError;
};

void* connectingThread(void* argument)
{
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    Shared& shared = *start->shared;
    connectOnThread(shared, start->runtime, start->handedError);
    {
        std::lock_guard lock(shared.mutex);
        shared.finished = true;
        // A copy that has given up takes no display: one made meanwhile goes here.
        if (shared.abandoned)
            shared.display.reset();
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t told = ::write(shared.doneFd, &one, sizeof one);
    return nullptr;
}

core::Bytes refusedBy(const core::Bytes& reason)
{
    return "it refused the connection: " + reason;
}

} // namespace

core::Result<std::unique_ptr<DisplayConnection>, core::Bytes> DisplayConnection::start()
{
    auto shared = std::make_shared<Shared>();
    shared->wayland = environment("WAYLAND_DISPLAY");
    shared->x11 = environment("DISPLAY");
    const core::Bytes handed = environment("WAYLAND_SOCKET");
    shared->waylandNamed = !shared->wayland.empty() || !handed.empty();
    if (!shared->waylandNamed && shared->x11.empty())
        return core::fail(core::commandLine::needsGraphicalSession());
    core::Bytes handedError;
    if (!handed.empty()) {
        char* end = nullptr;
        const long fd = std::strtol(handed.c_str(), &end, 10);
        // It serves one client, this one; the Qt program connects by the display's name.
        ::unsetenv("WAYLAND_SOCKET");
        if (*end == '\0' && fd >= 0 && fd <= INT32_MAX &&
            ::fcntl(static_cast<int>(fd), F_GETFD) >= 0)
            shared->handedWayland = static_cast<int>(fd);
        else
            handedError = "WAYLAND_SOCKET names no open socket";
    }
    const bool waylandNamed = shared->waylandNamed;
    std::unique_ptr<DisplayConnection> connection(new DisplayConnection(shared, waylandNamed));

    // libxcb writes a server's refusal on the standard error, without a line end; until the
    // copy starts, the words are kept, for the one line that the copy says then. Before any
    // descriptor of the copy's own is made, so that none takes the place of a closed one.
    connection->keptStandardError_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (connection->keptStandardError_ >= 0)
        connection->capturedStandardError_ = ::memfd_create("skyvane-refusal", MFD_CLOEXEC);
    if (connection->capturedStandardError_ >= 0)
        ::dup2(connection->capturedStandardError_, STDERR_FILENO);
    else
        connection->restoreStandardError();

    shared->doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shared->abortFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shared->doneFd < 0 || shared->abortFd < 0) {
        const int code = errno;
        connection->restoreStandardError();
        return core::fail(
            core::commandLine::cannotReachDisplay("the display server", std::strerror(code)));
    }

    auto* argument = new ThreadStart{shared, environment("XDG_RUNTIME_DIR"), handedError};
    if (const int error = startDetached(connectingThread, argument); error != 0) {
        delete argument;
        connection->restoreStandardError();
        return core::fail(
            core::commandLine::cannotReachDisplay("the display server", std::strerror(error)));
    }
    return connection;
}

DisplayConnection::DisplayConnection(std::shared_ptr<Shared> shared, bool waylandNamed)
    : shared_(std::move(shared)), waylandNamed_(waylandNamed)
{
}

DisplayConnection::~DisplayConnection()
{
    restoreStandardError();
    if (loop_) {
        loop_->unwatch(shared_->doneFd);
        if (limitFd_ >= 0)
            loop_->unwatch(limitFd_);
    }
    closeIfOpen(limitFd_);
    if (!taken_)
        giveUp();
}

void DisplayConnection::restoreStandardError()
{
    if (keptStandardError_ >= 0) {
        ::dup2(keptStandardError_, STDERR_FILENO);
        ::close(keptStandardError_);
        keptStandardError_ = -1;
    }
    if (capturedStandardError_ < 0)
        return;
    char said[longestRefusal];
    const ssize_t got = ::pread(capturedStandardError_, said, sizeof said, 0);
    closeIfOpen(capturedStandardError_);
    core::Bytes words = got > 0 ? core::Bytes(said, static_cast<std::size_t>(got)) : "";
    // A server pads its words, and some end them with a line end of their own.
    words.erase(words.find_last_not_of(std::string_view("\0\n\r ", 4)) + 1);
    if (words.empty())
        return;
    if (taken_ && !display_ && shared_->refused)
        failure_ = refusedBy(words);
    else
        std::fputs((words + '\n').c_str(), stderr); // not the thread's; the log has it
}

bool DisplayConnection::take()
{
    if (taken_)
        return true;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(shared_->doneFd, &count, sizeof count);
    std::lock_guard lock(shared_->mutex);
    if (!shared_->finished)
        return false;
    taken_ = true;
    display_ = std::move(shared_->display);
    failure_ = shared_->why;
    return true;
}

std::optional<core::Bytes> DisplayConnection::refusedAtOnce()
{
    const int timer = timerIn(atOnceSeconds);
    pollfd polled[2] = {{shared_->doneFd, POLLIN, 0}, {timer, POLLIN, 0}};
    while (!take()) {
        const int ready = ::poll(polled, timer >= 0 ? 2 : 1, timer >= 0 ? -1 : 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || polled[1].revents != 0)
            break;
    }
    if (timer >= 0)
        ::close(timer);
    restoreStandardError();
    if (!taken_ || display_)
        return std::nullopt;
    return core::commandLine::cannotReachDisplay(shared_->where, failure_);
}

void DisplayConnection::whenConnected(EventLoop& loop, std::function<void(Display&)> connected)
{
    if (take()) {
        if (display_)
            connected(*display_);
        return;
    }
    loop_ = &loop;
    connected_ = std::move(connected);
    const auto arrived = [this] {
        loop_->unwatch(shared_->doneFd);
        if (limitFd_ >= 0)
            loop_->unwatch(limitFd_);
        closeIfOpen(limitFd_);
        if (display_)
            connected_(*display_);
    };
    loop.watch(shared_->doneFd, [this, arrived] {
        if (take())
            arrived();
    });
    limitFd_ = timerIn(limitSeconds);
    if (limitFd_ >= 0)
        loop.watch(limitFd_, [this, arrived] {
            giveUp();
            // What came just before the limit is taken; nothing comes after it.
            take();
            arrived();
        });
}

void DisplayConnection::giveUp()
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->finished)
        return;
    shared_->abandoned = true;
    // libxcb waits on this socket; a shut-down socket ends its wait, and it has nothing to
    // connect to again.
    if (shared_->settingUp >= 0)
        ::shutdown(shared_->settingUp, SHUT_RDWR);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t told = ::write(shared_->abortFd, &one, sizeof one);
}

} // namespace skyvane::gui::background
