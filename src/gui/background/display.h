#pragma once

#include "core/bytes.h"
#include "core/result.h"
#include "gui/background/event_loop.h"

#include <functional>
#include <memory>
#include <optional>

namespace skyvane::gui::background {

// The copy's own connection to the display server of the graphical session: the Wayland
// compositor where the session names one, else the X server. The background copy ends with
// the session, and this is how it notices: the server closes the connection as it ends. The
// copy asks nothing of the server and is sent nothing, so the connection costs no wake-up.
class Display {
public:
    virtual ~Display() = default;

    virtual int fd() const = 0;
    // Takes whatever the server sent, without waiting; false once it has closed the
    // connection.
    virtual bool stillOpen() = 0;
    // X11 sessions are the ones with a session manager spoken to over XSMP.
    virtual bool isX11() const = 0;
};

// The connection in the making, on a thread of its own: a server that is slow, silent or
// broken, or an authority file that is no file, holds up that thread and never the copy's
// clock. A connection not made within a minute of the copy's clock is given up for good,
// and the copy goes on without it.
class DisplayConnection {
public:
    // Starts connecting to the server the environment names; fails at once, with what to tell
    // the user, where it names none.
    static core::Result<std::unique_ptr<DisplayConnection>, core::Bytes> start();
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Waits up to a second of the copy's clock, before the copy starts, for a server that
    // answers at once: what to tell the user where it refused, or where there is no server to
    // be reached; nothing where it connected or has not answered yet.
    std::optional<core::Bytes> refusedAtOnce();

    // Calls connected, from the loop, once the connection is made (at once where it is made
    // already); never where it cannot be made.
    void whenConnected(EventLoop& loop, std::function<void(Display&)> connected);

    // The session names a Wayland compositor (and so is none of XSMP's, if it answers).
    bool waylandNamed() const { return waylandNamed_; }

    struct Shared;

private:
    DisplayConnection(std::shared_ptr<Shared> shared, bool waylandNamed);
    // Takes the thread's outcome once it has one; true when it did.
    bool take();
    void giveUp();
    void restoreStandardError();

    std::shared_ptr<Shared> shared_;
    bool waylandNamed_;
    bool taken_ = false;
    std::unique_ptr<Display> display_;
    core::Bytes failure_;
    int keptStandardError_ = -1;
    int capturedStandardError_ = -1;
    EventLoop* loop_ = nullptr;
    std::function<void(Display&)> connected_;
    int limitFd_ = -1;
};

} // namespace skyvane::gui::background
