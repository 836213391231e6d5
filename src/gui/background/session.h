#pragma once

#include "gui/background/event_loop.h"

#include <functional>
#include <memory>

namespace skyvane::gui::background {

// The X11 session manager (XSMP), where one runs. The background copy has nothing to save and
// never asks: it tells the manager that it wants no restart (the start-at-login entry starts
// it), answers every save at once, and ends when told that the session is over. A manager
// that goes away leaves the copy running without one.
class SessionClient {
public:
    // Connects to the manager SESSION_MANAGER names; without one it does nothing.
    SessionClient(EventLoop& loop, std::function<void()> die);
    ~SessionClient();
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    bool connected() const { return connection_ != nullptr; }

    // libSM's callbacks, and libSM itself.
    struct Callbacks;
    struct Sm;

private:
    void processMessages();
    void close();

    EventLoop& loop_;
    std::function<void()> die_;
    std::unique_ptr<Sm> sm_;
    void* connection_ = nullptr; // SmcConn
    int fd_ = -1;
};

} // namespace skyvane::gui::background
