#include "core/form1.h"
#include "gui/qt/dialogs.h"
#include "gui/qt/form1.h"
#include "os/posix/posix_system.h"

#include <QApplication>
#include <QSessionManager>

#include <csignal>

int main(int argc, char* argv[])
{
    using namespace skyvane;
    // Past a file size limit a write must fail and be reported like any other failure, not
    // kill the copy with its unsaved edits.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    // The background copy has no visible window, and closing one of its message boxes must not
    // end it; every way out ends the program explicitly.
    QApplication::setQuitOnLastWindowClosed(false);
    // A session that restores its programs would start both copies again at the next login, on
    // top of the start-at-login entry, and the extra one would open a settings window: no copy
    // asks to be restarted. Logging out still asks the settings copy whether to save.
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &app, [](QSessionManager& session) {
        session.setRestartHint(QSessionManager::RestartNever);
    });

    os::posix::PosixSystem system;
    gui::qt::QtDialogs dialogs;
    gui::qt::Form1 window(dialogs);
    core::Form1 rules(window, system);
    window.attach(rules);
    rules.load();
    return QApplication::exec();
}
