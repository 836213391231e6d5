#include "os/posix/errors.h"

#include <cerrno>
#include <cstring>
#include <locale.h>

#include <sys/stat.h>

namespace skyvane::os::posix {

using core::FileError;
using core::Problem;

core::Kind kindOf(mode_t mode)
{
    using core::Kind;
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode))
        return Kind::CharDevice;
    if (S_ISBLK(mode))
        return Kind::BlockDevice;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

FileError problemAt(Problem problem, const core::Bytes& path, core::Kind kind)
{
    FileError error;
    error.problem = problem;
    error.path = path;
    error.kind = kind;
    return error;
}

core::Bytes englishReason(int code)
{
    // The settings program sets the user's locale through Qt, where strerror answers in the
    // user's language, while every other word the program shows is English. The C locale's
    // words are the same in both programs; the object lives as long as the process.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (c == locale_t{})
        return std::strerror(code);
    return ::strerror_l(code, c);
}

FileError systemError(const core::Bytes& path, int code)
{
    FileError error = problemAt(code == ELOOP ? Problem::LinkLoop : Problem::System, path);
    error.code = code;
    error.reason = englishReason(code);
    return error;
}

} // namespace skyvane::os::posix
