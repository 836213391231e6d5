#pragma once

#include "gui/background/event_loop.h"

#include <functional>
#include <memory>

namespace skyvane::gui::background {

// The X11 session manager (XSMP), where one runs. The background copy has nothing to save and
// never asks: it tells the manager that it wants no restart (the start-at-login entry starts
// it), answers every save at once, and ends when told that the session is over. libSM waits
// for every answer and for the whole of every message it reads, so all of it runs on a thread
// of its own: a manager that is silent, slow or half-way through a message holds up that
// thread and never the copy's clock. A manager that goes away leaves the copy running without
// one.
class SessionClient {
public:
    // Connects to the manager SESSION_MANAGER names; without one it does nothing.
    SessionClient(EventLoop& loop, std::function<void()> die);
    ~SessionClient();
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    // What the copy and the thread share, which the thread holds until it ends.
    struct Shared;

private:
    void told();

    EventLoop& loop_;
    std::function<void()> die_;
    std::shared_ptr<Shared> shared_;
};

} // namespace skyvane::gui::background
