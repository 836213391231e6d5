// Starts a program and prints the milliseconds until a top-level window with the given title
// is first painted (XDamage reports its first drawing), then kills it, and prints the CPU
// milliseconds (user and system) that the program had used by then. Needs an X server without
// a window manager, where top-level windows are children of the root window.
//   first_paint [--since-open FILE] TITLE PROGRAM [ARGS...]
// With --since-open, the milliseconds are counted from the last time FILE was opened before the
// paint rather than from the start: the background copy reads its settings file at the tick
// that shows a message, so that is the time from the tick to the message on the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string titleOf(Display* display, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

} // namespace

int main(int argc, char* argv[])
{
    int inotify = -1;
    if (argc > 2 && std::string(argv[1]) == "--since-open") {
        inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (inotify < 0 || inotify_add_watch(inotify, argv[2], IN_OPEN) < 0) {
            std::fprintf(stderr, "first_paint: cannot watch %s\n", argv[2]);
            return 1;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_paint [--since-open FILE] TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0;
    int damageError = 0;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_paint: no display with the DAMAGE extension\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    auto start = std::chrono::steady_clock::now();
    bool opened = inotify < 0;
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const std::string wanted = argv[1];
    // A program that never shows the window (it took the background role, say) must not hold
    // up the run that measures it.
    const auto deadline = start + std::chrono::seconds(20);
    bool painted = false;
    while (!painted) {
        // Read as soon as poll wakes for it, so that the time is the open's, to a tenth of a
        // millisecond.
        char events[4096];
        if (inotify >= 0 && read(inotify, events, sizeof events) > 0) {
            start = std::chrono::steady_clock::now();
            opened = true;
        }
        if (!XPending(display)) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                break;
            pollfd watched[] = {{ConnectionNumber(display), POLLIN, 0}, {inotify, POLLIN, 0}};
            poll(watched, inotify < 0 ? 1 : 2,
                 static_cast<int>(
                     std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // Watched from its creation, so that no drawing can come before the watch.
        if (event.type == CreateNotify) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            continue;
        }
        if (event.type != damageEvent + XDamageNotify)
            continue;
        const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        if (titleOf(display, damage->drawable) != wanted || !opened)
            continue;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        std::printf("%.1f", std::chrono::duration<double, std::milli>(elapsed).count());
        painted = true;
    }
    kill(child, SIGKILL);
    rusage usage{};
    wait4(child, nullptr, 0, &usage);
    XCloseDisplay(display);
    if (!painted) {
        std::fprintf(stderr, "first_paint: no window '%s' was painted within 20 s\n",
                     wanted.c_str());
        return 1;
    }
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    std::printf(" %.1f\n", ms(usage.ru_utime) + ms(usage.ru_stime));
    return 0;
}
