// The Qt program, skyvane-qt. The program a user starts (gui/background) runs the background
// copy without a toolkit and starts this one for what it cannot show:
//   skyvane-qt --settings-copy FD [QT-OPTIONS]   the settings window: a copy that found
//       another one running becomes this program (exec), and hands on its registration as a
//       running copy on descriptor FD (-1: it held none);
//   skyvane-qt --message [QT-OPTIONS]   one message of the background copy, read from the
//       standard input; the answer is the exit status, 100 + its code.
// Started by itself, it is the whole program in either role, as it was before the background
// copy had a program of its own.
#include "core/command_line.h"
#include "core/form1.h"
#include "core/message_request.h"
#include "gui/qt/desktop/gnome_logout_inhibitor.h"
#include "gui/qt/desktop/stop_signal.h"
#include "gui/qt/desktop/xsmp_client.h"
#include "gui/qt/dialogs.h"
#include "gui/qt/form1_window.h"
#include "gui/qt/look.h"
#include "gui/qt/text.h"
#include "os/posix/errors.h"
#include "os/posix/fd.h"
#include "os/posix/posix_system.h"

#include <QApplication>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace skyvane;

// The exit status of a message: this plus the answer's code (see gui/background/qt_program.h).
constexpr int answeredStatus = 100;

// The name of the menu entry (less .desktop) and of the AppStream component. Not const: it is
// one of the program's arguments to Qt.
char desktopId[] = "io.github.skyvane.skyvane";

// The message as the background copy wrote it (core/message_request.h); why it is none.
core::Result<core::messageRequest::Message, core::Bytes> readMessageRequest()
{
    core::Bytes input;
    if (const int code = os::posix::readToEnd(STDIN_FILENO, input, core::largestRead))
        return core::fail(os::posix::englishReason(code));
    return core::messageRequest::parse(input);
}

int showMessage(int& argc, char* argv[])
{
    const auto request = readMessageRequest();
    if (!request) {
        std::fprintf(stderr, "skyvane-qt: no message to show on the standard input: %s\n",
                     request.error().c_str());
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    gui::qt::look::useProgramIcon(); // so that the taskbar shows it
    gui::qt::QtDialogs dialogs;
    // Without an owner the box stands aside, without taking the keyboard.
    const core::Answer answer =
        dialogs.messageBox(nullptr, gui::qt::toText(request.value().prompt), request.value().style,
                           gui::qt::toText(request.value().title));
    return answeredStatus + static_cast<int>(answer);
}

} // namespace

int main(int argc, char* argv[])
{
    // The words after the program's name, less those of the program that started this one.
    std::vector<char*> words(argv, argv + argc);
    const std::string_view mode = argc > 1 ? argv[1] : "";
    std::optional<int> handedRegistration;
    if (mode == "--settings-copy" && argc > 2) {
        char* end = nullptr;
        const long fd = std::strtol(argv[2], &end, 10);
        handedRegistration = *end == '\0' && fd >= 0 && fd <= INT_MAX ? static_cast<int>(fd) : -1;
        words.erase(words.begin() + 1, words.begin() + 3);
    } else if (mode == "--message") {
        words.erase(words.begin() + 1);
    }
    // Ties every window to the menu entry io.github.skyvane.skyvane.desktop: Wayland's app_id is
    // the desktop file name, and X11's WM_CLASS takes its instance name from -name, which
    // StartupWMClass matches.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopId));
    char nameOption[] = "-name";
    words.insert(words.begin() + 1, {nameOption, desktopId});
    int count = static_cast<int>(words.size());
    words.push_back(nullptr);
    if (mode == "--message")
        return showMessage(count, words.data());

    // The words the user gave, not those of the copy that handed this one over.
    if (const std::optional<core::commandLine::Reply> reply =
            core::commandLine::reply({words.begin() + 1, words.begin() + count})) {
        std::fputs(reply->text.c_str(), reply->status == 0 ? stdout : stderr);
        return reply->status;
    }
    // The program that hands a copy over has found the display already.
    if (!handedRegistration && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fputs(core::commandLine::needsGraphicalSession().c_str(), stderr);
        return 1;
    }

    // Past a file size limit a write must fail and be reported like any other failure, not
    // kill the copy with its unsaved edits.
    std::signal(SIGXFSZ, SIG_IGN);
    // The settings file is read into one buffer and written from another of the same size. With
    // glibc's default, a buffer of a long list is a mapping of its own, given back when freed,
    // and the next one faults in fresh pages; on the heap the save reuses what the read left.
    // The background copy hands free memory back after each update all the same.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);

    const QByteArray sessionManager = gui::qt::XsmpClient::takeAddress();
    QApplication app(count, words.data());
    // The background copy has no visible window, and closing one of its message boxes must not
    // end it; every way out ends the program explicitly.
    QApplication::setQuitOnLastWindowClosed(false);

    os::posix::PosixSystem system;
    if (handedRegistration)
        system.takeOverRegistration(*handedRegistration);
    gui::qt::QtDialogs dialogs;
    gui::qt::Form1Window window(dialogs);
    core::Form1 rules(window, system);
    window.attach(rules);
    rules.load();
    // Logging out asks the settings copy whether to save, once: through XSMP where an X11
    // session manager runs, else through GNOME's session manager where there is one.
    gui::qt::XsmpClient xsmp(sessionManager, rules, dialogs);
    if (rules.visible() && !xsmp.connected())
        new gui::qt::GnomeLogoutInhibitor(&window);
    if (rules.visible()) // skyvane-stop asks a settings window to close; the hidden copy ends
        new gui::qt::desktop::StopSignal(&window);
    return QApplication::exec();
}
