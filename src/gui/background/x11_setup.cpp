#include "gui/background/x11_setup.h"

#include "os/posix/fd.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace skyvane::gui::background {

namespace {

constexpr char cookieName[] = "MIT-MAGIC-COOKIE-1";
// Xauth's families: a local connection names the machine by its host name; a wild entry
// serves any address.
constexpr unsigned familyLocal = 256;
constexpr unsigned familyWild = 65535;
// A server that takes longer than this to answer the set-up is not taken.
constexpr int answerWithinMs = 10000;

// The display number of a local display name, or nothing.
std::optional<core::Bytes> localDisplayNumber(const core::Bytes& display)
{
    const std::size_t colon = display.rfind(':');
    if (colon == core::Bytes::npos)
        return std::nullopt;
    const core::Bytes host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return std::nullopt;
    core::Bytes number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.size() > 6 ||
        number.find_first_not_of("0123456789") != core::Bytes::npos)
        return std::nullopt;
    return number;
}

// The server's socket: the abstract one that Linux servers listen on first, then the file.
os::posix::Fd connectSocket(const core::Bytes& number)
{
    const core::Bytes path = "/tmp/.X11-unix/X" + number;
    for (const bool abstract : {true, false}) {
        os::posix::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd.valid())
            return fd;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.c_str(), path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return fd;
    }
    return os::posix::Fd();
}

// The cookie for display number on this machine in the user's authority file; empty when it
// holds none. Its records: a family (16 bits, big-endian), then address, number, name and data,
// each a 16-bit length and as many bytes.
core::Bytes cookieFor(const core::Bytes& number)
{
    core::Bytes file;
    if (const char* named = std::getenv("XAUTHORITY"); named && *named)
        file = named;
    else if (const char* home = std::getenv("HOME"); home && *home)
        file = core::Bytes(home) + "/.Xauthority";
    else
        return {};
    os::posix::Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    core::Bytes content;
    char chunk[4096];
    for (ssize_t got = 0; fd.valid() && (got = ::read(fd.get(), chunk, sizeof chunk)) > 0;)
        content.append(chunk, static_cast<std::size_t>(got));
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::size_t at = 0;
    const auto u16 = [&](unsigned& value) {
        if (at + 2 > content.size())
            return false;
        value = static_cast<unsigned>(static_cast<unsigned char>(content[at])) << 8 |
                static_cast<unsigned char>(content[at + 1]);
        at += 2;
        return true;
    };
    const auto counted = [&](core::Bytes& value) {
        unsigned length = 0;
        if (!u16(length) || at + length > content.size())
            return false;
        value = content.substr(at, length);
        at += length;
        return true;
    };
    for (;;) {
        unsigned family = 0;
        core::Bytes address, entryNumber, name, data;
        if (!u16(family) || !counted(address) || !counted(entryNumber) || !counted(name) ||
            !counted(data))
            return {};
        const bool here = family == familyWild || (family == familyLocal && address == host);
        if (here && (entryNumber.empty() || entryNumber == number) && name == cookieName)
            return data;
    }
}

bool sendAll(int fd, const core::Bytes& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        sent += static_cast<std::size_t>(put);
    }
    return true;
}

// Reads exactly size bytes, waiting for each part no longer than the server is given.
bool receive(int fd, char* into, std::size_t size)
{
    for (std::size_t got = 0; got < size;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, answerWithinMs) <= 0)
            return false;
        const ssize_t part = ::recv(fd, into + got, size - got, 0);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            return false;
        got += static_cast<std::size_t>(part);
    }
    return true;
}

void appendPadded(core::Bytes& to, const core::Bytes& bytes)
{
    to += bytes;
    to.append((4 - bytes.size() % 4) % 4, '\0');
}

void appendU16(core::Bytes& to, std::size_t value)
{
    to += static_cast<char>(value & 0xff);
    to += static_cast<char>(value >> 8 & 0xff);
}

} // namespace

LocalX11 connectToLocalX11(const core::Bytes& display)
{
    const std::optional<core::Bytes> number = localDisplayNumber(display);
    if (!number)
        return {};
    os::posix::Fd fd = connectSocket(*number);
    if (!fd.valid())
        return {};
    const core::Bytes cookie = cookieFor(*number);
    const core::Bytes name = cookie.empty() ? core::Bytes() : core::Bytes(cookieName);
    // Little-endian, protocol 11.0, then the authorisation's name and data.
    core::Bytes request{'l', '\0'};
    appendU16(request, 11);
    appendU16(request, 0);
    appendU16(request, name.size());
    appendU16(request, cookie.size());
    appendU16(request, 0);
    appendPadded(request, name);
    appendPadded(request, cookie);
    char head[8];
    if (!sendAll(fd.get(), request) || !receive(fd.get(), head, sizeof head))
        return {};
    // The rest of the answer: the screens and their formats, or why the server refused.
    const std::size_t length =
        4 * (static_cast<unsigned char>(head[6]) | static_cast<unsigned char>(head[7]) << 8);
    core::Bytes rest(length, '\0');
    if (!receive(fd.get(), rest.data(), length))
        return {};
    if (head[0] == 1) // Success
        return {fd.release(), {}};
    // Failed, with the length of its reason, or Authenticate: more than a cookie is wanted.
    core::Bytes reason = head[0] == 0 ? rest.substr(0, static_cast<unsigned char>(head[1]))
                                      : rest.substr(0, rest.find('\0'));
    // Servers end their words with a line feed; the program's report of them is one line.
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    for (char& c : reason) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return {std::nullopt, reason};
}

} // namespace skyvane::gui::background
