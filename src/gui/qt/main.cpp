#include "core/form1.h"
#include "gui/qt/desktop/gnome_logout_inhibitor.h"
#include "gui/qt/desktop/stop_signal.h"
#include "gui/qt/desktop/xsmp_client.h"
#include "gui/qt/dialogs.h"
#include "gui/qt/form1_window.h"
#include "os/posix/posix_system.h"

#include <QApplication>

#include <csignal>
#include <malloc.h>

int main(int argc, char* argv[])
{
    using namespace skyvane;
    // Past a file size limit a write must fail and be reported like any other failure, not
    // kill the copy with its unsaved edits.
    std::signal(SIGXFSZ, SIG_IGN);
    // The settings file is read into one buffer and written from another of the same size. With
    // glibc's default, a buffer of a long list is a mapping of its own, given back when freed,
    // and the next one faults in fresh pages; on the heap the save reuses what the read left.
    // The background copy hands free memory back after each update all the same.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);

    const QByteArray sessionManager = gui::qt::XsmpClient::takeAddress();
    QApplication app(argc, argv);
    // The background copy has no visible window, and closing one of its message boxes must not
    // end it; every way out ends the program explicitly.
    QApplication::setQuitOnLastWindowClosed(false);

    os::posix::PosixSystem system;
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
