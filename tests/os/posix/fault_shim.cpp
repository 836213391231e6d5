// Preloaded into a program under test: counts the calls that change files and, as the
// environment asks, ends the process before one of them or makes one fail.
//   SKYVANE_FAULT_KILL=K        SIGKILL before the K-th counted call
//   SKYVANE_FAULT_FAIL=C:E:N,.. the N-th call named C (every one for N = 0) fails with errno E
//                               (a number); "tmpfile" names an open of an unnamed file
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <vector>

#include <sys/sendfile.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Rule {
    std::string call;
    int code = 0;
    long nth = 0;
    long seen = 0;
};

struct Faults {
    long killAt = 0;
    long counted = 0;
    std::vector<Rule> rules;

    Faults()
    {
        if (const char* kill = std::getenv("SKYVANE_FAULT_KILL"))
            killAt = std::atol(kill);
        if (const char* fail = std::getenv("SKYVANE_FAULT_FAIL")) {
            std::string all = fail;
            for (std::size_t start = 0; start < all.size();) {
                std::size_t end = all.find(',', start);
                if (end == std::string::npos)
                    end = all.size();
                const std::string one = all.substr(start, end - start);
                const std::size_t a = one.find(':'), b = one.find(':', a + 1);
                if (a != std::string::npos && b != std::string::npos)
                    rules.push_back({one.substr(0, a), std::atoi(one.c_str() + a + 1),
                                     std::atol(one.c_str() + b + 1), 0});
                start = end + 1;
            }
        }
    }
};

Faults& faults()
{
    static Faults state;
    return state;
}

// Whether the call goes ahead; false with errno set where it is made to fail.
bool proceed(const char* call, bool counted = true)
{
    Faults& f = faults();
    if (counted && ++f.counted == f.killAt)
        ::kill(::getpid(), SIGKILL);
    for (Rule& rule : f.rules) {
        if (rule.call != call)
            continue;
        ++rule.seen;
        if (rule.nth == 0 || rule.seen == rule.nth) {
            errno = rule.code;
            return false;
        }
    }
    return true;
}

template <typename F> F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

#define SHIM(ret, name, params, args)                                                              \
    extern "C" ret name params                                                                     \
    {                                                                                              \
        static auto next = real<ret(*) params>(#name);                                             \
        if (!proceed(#name))                                                                       \
            return -1;                                                                             \
        return next args;                                                                          \
    }

SHIM(ssize_t, write, (int fd, const void* data, size_t size), (fd, data, size))
SHIM(ssize_t, pwrite, (int fd, const void* data, size_t size, off_t at), (fd, data, size, at))
SHIM(ssize_t, pwrite64, (int fd, const void* data, size_t size, off_t at), (fd, data, size, at))
SHIM(int, ftruncate, (int fd, off_t size), (fd, size))
SHIM(int, ftruncate64, (int fd, off_t size), (fd, size))
SHIM(int, fdatasync, (int fd), (fd))
SHIM(int, fsync, (int fd), (fd))
SHIM(int, rename, (const char* from, const char* to), (from, to))
SHIM(int, renameat, (int a, const char* from, int b, const char* to), (a, from, b, to))
SHIM(int, link, (const char* from, const char* to), (from, to))
SHIM(int, linkat, (int a, const char* from, int b, const char* to, int flags),
     (a, from, b, to, flags))
SHIM(int, unlink, (const char* path), (path))
SHIM(int, unlinkat, (int at, const char* path, int flags), (at, path, flags))
SHIM(ssize_t, copy_file_range,
     (int in, off64_t* from, int out, off64_t* to, size_t size, unsigned flags),
     (in, from, out, to, size, flags))
SHIM(ssize_t, sendfile, (int out, int in, off_t* from, size_t size), (out, in, from, size))
SHIM(ssize_t, sendfile64, (int out, int in, off_t* from, size_t size), (out, in, from, size))
SHIM(int, fallocate, (int fd, int mode, off_t at, off_t size), (fd, mode, at, size))
SHIM(int, fallocate64, (int fd, int mode, off_t at, off_t size), (fd, mode, at, size))

// Opens are not counted, since they change nothing until written; an unnamed file's open can
// be refused, as file systems without them refuse it.
extern "C" int openat(int at, const char* path, int flags, ...)
{
    static auto next = real<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && !proceed("tmpfile", false))
        return -1;
    return next(at, path, flags, mode);
}
extern "C" int openat64(int at, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openat(at, path, flags, mode);
}
