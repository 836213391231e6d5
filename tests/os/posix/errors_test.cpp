#include "os/posix/errors.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The settings program runs in the user's locale (Qt sets it), where the C library's words for
// an error are the user's language; the reasons it shows must be the English ones the background
// copy shows for the same failure.
TEST(SystemWords, AreEnglishWhateverTheLocale)
{
    using skyvane::test::onPath;
    if (!onPath("localedef"))
        GTEST_SKIP() << "localedef is not installed: no German locale can be made";
    skyvane::test::TempDir dir;
    if (skyvane::test::run(
            {"localedef", "-i", "de_DE", "-f", "UTF-8", dir.filePath("de_DE.UTF-8")}) != 0)
        GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here (no locale sources)";
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::string stock = std::strerror(ENAMETOOLONG);
    const std::string ours = skyvane::os::posix::systemError("x", ENAMETOOLONG).reason;
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    if (!set)
        GTEST_SKIP() << "the German locale made in " << dir.path() << " cannot be set";
    if (stock == "File name too long")
        GTEST_SKIP() << "the C library has no German words here (libc.mo of the locales "
                        "package): nothing tells the two apart";
    EXPECT_EQ(ours, "File name too long") << "the locale's words were: " << stock;
}

} // namespace
