#include "platform/qt_platform.h"
#include "ui/form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The background copy has no visible window, and closing one of its message boxes must not
    // end it; every way out ends the program explicitly.
    QApplication::setQuitOnLastWindowClosed(false);

    skyvane::platform::QtPlatform platform;
    skyvane::ui::Form1 form(platform);
    form.load();
    return QApplication::exec();
}
