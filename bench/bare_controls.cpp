// The yardstick for the settings window's first paint: a Qt Widgets program that shows the
// same fourteen controls, built from the same form (src/gui/qt/form1.ui) with nothing behind
// them: no rules, no settings file, no fonts of its own, no list model.
#include "ui_form1.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    Ui::Form1 controls;
    controls.setupUi(&window);
    window.setWindowTitle(QStringLiteral("Bare controls"));
    window.show();
    return QApplication::exec();
}
