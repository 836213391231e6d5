#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>

// Widget tests need an application object; they run without a screen.
int main(int argc, char* argv[])
{
    std::signal(SIGXFSZ, SIG_IGN); // as the program does: writes past a size limit fail
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
