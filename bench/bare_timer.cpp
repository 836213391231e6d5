// The yardstick for the background copy: a bare Qt Widgets program with one hidden window and
// one 60-second timer that does nothing.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QWidget hidden;
    QTimer timer;
    timer.setInterval(60000);
    QObject::connect(&timer, &QTimer::timeout, &hidden, [] {});
    timer.start();
    return QApplication::exec();
}
