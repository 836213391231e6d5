#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char* argv[])
{
    std::signal(SIGXFSZ, SIG_IGN); // as the program does: writes past a size limit fail
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
