// The yardstick for start-up: a bare Qt Widgets program that shows one window holding one
// label (text costs any window its fonts), the size of the settings window.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(382, 246);
    QLabel label(QStringLiteral("Panorama Files:"), &window);
    label.move(8, 3);
    window.show();
    return QApplication::exec();
}
