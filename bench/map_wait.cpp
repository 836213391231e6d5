// Starts a program and prints the milliseconds until it maps a top-level window with the given
// title, then kills it. Needs an X server without a window manager, where top-level windows are
// children of the root window.
//   map_wait TITLE PROGRAM [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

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
    if (argc < 3) {
        std::fprintf(stderr, "usage: map_wait TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "map_wait: cannot open the display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const std::string wanted = argv[1];
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || titleOf(display, event.xmap.window) != wanted)
            continue;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        std::printf("%.1f\n", std::chrono::duration<double, std::milli>(elapsed).count());
        break;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
