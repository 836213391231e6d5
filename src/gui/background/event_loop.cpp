#include "gui/background/event_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>

#include <sys/timerfd.h>
#include <unistd.h>

namespace skyvane::gui::background {

namespace {

constexpr int minuteSeconds = 60;

} // namespace

void EventLoop::watch(int fd, std::function<void()> ready)
{
    unwatch(fd);
    watches_.push_back({fd, std::move(ready)});
}

void EventLoop::unwatch(int fd)
{
    std::erase_if(watches_, [fd](const Watch& watch) { return watch.fd == fd; });
}

bool EventLoop::runUntil(const std::function<bool()>& done)
{
    std::vector<pollfd> polled;
    while (!ending_ && !done()) {
        polled.clear();
        for (const Watch& watch : watches_)
            polled.push_back({watch.fd, POLLIN, 0});
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            end(1); // nothing left to wait on that the kernel would wake us for
            break;
        }
        for (const pollfd& entry : polled) {
            if (entry.revents == 0 || ending_)
                continue;
            // A handler may have stopped watching this one, or any other, meanwhile.
            const auto found =
                std::find_if(watches_.begin(), watches_.end(),
                             [&](const Watch& watch) { return watch.fd == entry.fd; });
            if (found == watches_.end())
                continue;
            // A copy: the handler may unwatch its own descriptor, which frees the original.
            const std::function<void()> ready = found->ready;
            ready();
        }
    }
    return !ending_;
}

int EventLoop::run()
{
    runUntil([] { return false; });
    return status_;
}

void EventLoop::end(int status)
{
    if (!ending_)
        status_ = status;
    ending_ = true;
}

MinuteTimer::MinuteTimer(EventLoop& loop, std::function<void()> tick)
    : loop_(loop), tick_(std::move(tick)),
      fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (fd_.valid())
        loop_.watch(fd_.get(), [this] { expired(); });
}

MinuteTimer::~MinuteTimer()
{
    if (fd_.valid())
        loop_.unwatch(fd_.get());
}

void MinuteTimer::start()
{
    const itimerspec every{{minuteSeconds, 0}, {minuteSeconds, 0}};
    if (fd_.valid())
        ::timerfd_settime(fd_.get(), 0, &every, nullptr);
}

void MinuteTimer::stop()
{
    const itimerspec never{};
    if (fd_.valid())
        ::timerfd_settime(fd_.get(), 0, &never, nullptr);
}

void MinuteTimer::expired()
{
    std::uint64_t expirations = 0;
    if (::read(fd_.get(), &expirations, sizeof expirations) != sizeof expirations)
        return;
    // Minutes missed while the copy could not run (a stopped process, a busy machine) make one
    // tick, as with Qt's timers: the count is of ticks the copy saw.
    tick_();
}

} // namespace skyvane::gui::background
