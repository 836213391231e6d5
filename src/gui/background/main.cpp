// The program a user starts: the background copy, on the core, the Linux layer and a plain
// event loop, with no toolkit. A copy that finds another one running becomes the Qt program
// and shows the settings window; the background copy's messages are the Qt program's too, each
// in a process of its own, so that the toolkit's memory is paid only while there is something
// to show.
#include "core/command_line.h"
#include "core/form1.h"
#include "gui/background/display.h"
#include "gui/background/event_loop.h"
#include "gui/background/hidden_window.h"
#include "gui/background/qt_program.h"
#include "gui/background/session.h"
#include "os/posix/posix_system.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <string_view>
#include <vector>

int main(int argc, char* argv[])
{
    using namespace skyvane;
    namespace background = gui::background;
    const std::vector<core::Bytes> words(argv + 1, argv + argc);
    if (const std::optional<core::commandLine::Reply> reply =
            core::commandLine::reply({words.begin(), words.end()})) {
        std::fputs(reply->text.c_str(), reply->status == 0 ? stdout : stderr);
        return reply->status;
    }
    // The launcher's --settings and --background want the rotation going whatever settings
    // windows are open; nothing this copy starts is to take that on.
    const char* role = std::getenv("SKYVANE_ROLE");
    const bool backgroundWanted = role && std::string_view(role) == "background";
    ::unsetenv("SKYVANE_ROLE");
    // Past a file size limit a write must fail and be reported like any other failure, not
    // kill the copy; a session manager or a display that goes away must not either.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    // Every thread's memory comes from one arena: the copy's threads make a connection each and
    // ask for little else, and a heap of their own would stay all day for that.
    ::mallopt(M_ARENA_MAX, 1);

    // Made first, so that it outlives everything that watches a descriptor in it.
    background::EventLoop loop;

    // Without a display there is no session to end with, and nothing could be shown. A server
    // that refuses at once is told at once; one that keeps the copy waiting is waited for
    // beside the clock.
    core::Result<std::unique_ptr<background::DisplayConnection>, core::Bytes> connecting =
        background::DisplayConnection::start();
    if (!connecting) {
        std::fputs(connecting.error().c_str(), stderr);
        return 1;
    }
    background::DisplayConnection& display = *connecting.value();
    if (const std::optional<core::Bytes> refused = display.refusedAtOnce()) {
        std::fputs(refused->c_str(), stderr);
        return 1;
    }

    os::posix::PosixSystem system;
    // Such a copy rotates unless a background copy does already; it never opens a window.
    if (backgroundWanted && !system.takeBackgroundRole())
        return 0;
    const auto becomeSettingsCopy = [&] {
        background::qtProgram::becomeSettingsCopy(system.keepRegistrationAcrossExec(), words);
        std::fprintf(stderr, "skyvane: cannot open the settings window: %s: %s\n",
                     background::qtProgram::path().c_str(), std::strerror(errno));
        std::exit(1);
    };
    background::HiddenWindow window(loop, becomeSettingsCopy, words);
    core::Form1 rules(window, system);
    window.onTick([&rules] { rules.timer1Tick(); });
    rules.load();

    // The background copy: it ends with the graphical session, when the display server closes
    // its connection or the session manager says the session is over, and asks nothing.
    std::optional<background::SessionClient> session;
    const auto endWithSession = [&] {
        if (!session)
            session.emplace(loop, [&window] { window.endNow(); });
    };
    display.whenConnected(loop, [&](background::Display& server) {
        loop.watch(server.fd(), [&] {
            if (!server.stillOpen())
                window.endNow();
        });
        if (server.isX11())
            endWithSession();
    });
    if (!display.waylandNamed())
        endWithSession();
    return loop.run();
}
