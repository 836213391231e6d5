#pragma once

#include "os/posix/fd.h"

#include <functional>
#include <vector>

namespace skyvane::gui::background {

// The background copy's event loop on poll(2): the descriptors it watches and what the
// readiness of each one calls. It sleeps in the kernel until one of them has something, which
// while the copy waits is its minute timer, once a minute, and nothing else.
class EventLoop {
public:
    // ready runs whenever fd can be read or has hung up, until fd is no longer watched.
    void watch(int fd, std::function<void()> ready);
    void unwatch(int fd);

    // Runs until done() holds (checked after every event) or the loop is told to end; false
    // in the latter case. A handler may run it again inside itself, as a message does.
    bool runUntil(const std::function<bool()>& done);
    // Runs until the loop is told to end; the status it was told.
    int run();
    // Every run ends as soon as the running handler returns.
    void end(int status);
    bool ending() const { return ending_; }

private:
    struct Watch {
        int fd;
        std::function<void()> ready;
    };
    std::vector<Watch> watches_;
    bool ending_ = false;
    int status_ = 0;
};

// Timer1: a tick every minute on the monotonic clock, as Qt's timer counts it, while it runs.
class MinuteTimer {
public:
    MinuteTimer(EventLoop& loop, std::function<void()> tick);
    ~MinuteTimer();
    MinuteTimer(const MinuteTimer&) = delete;
    MinuteTimer& operator=(const MinuteTimer&) = delete;

    // The next tick a whole minute from now, then one every minute.
    void start();
    void stop();

private:
    void expired();

    EventLoop& loop_;
    std::function<void()> tick_;
    os::posix::Fd fd_;
};

} // namespace skyvane::gui::background
