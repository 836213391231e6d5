#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

// Tests of the layers below the windows need an application object, and no screen.
int main(int argc, char* argv[])
{
    std::signal(SIGXFSZ, SIG_IGN); // as the program does: writes past a size limit fail
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
