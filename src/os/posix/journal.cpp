#include "os/posix/journal.h"

#include "os/posix/locate.h"
#include "os/posix/user_folder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

// The journal's name for the file open at fd; empty where there is none to be had.
core::Bytes journalPath(int fd)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0)
        return {};
    const core::Bytes folder = userRuntimeFolder();
    if (folder.empty())
        return {};
    // The time of birth tells the file from a later one that was given the same inode.
    const bool born = (st.stx_mask & STATX_BTIME) != 0;
    char name[160];
    std::snprintf(name, sizeof name, "skyvane-journal-%x-%x-%llu-%lld.%u", st.stx_dev_major,
                  st.stx_dev_minor, static_cast<unsigned long long>(st.stx_ino),
                  born ? static_cast<long long>(st.stx_btime.tv_sec) : 0LL,
                  born ? st.stx_btime.tv_nsec : 0u);
    return folder + '/' + name;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool readAll(int fd, core::Bytes& bytes)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace

std::optional<Journal> Journal::keep(int target, const core::Bytes& content)
{
    Journal journal;
    journal.path_ = journalPath(target);
    if (journal.path_.empty())
        return std::nullopt;
    const core::Bytes folder = journal.path_.substr(0, journal.path_.rfind('/'));
    // Unnamed until whole, so that no reader ever finds half a journal; locked before it has a
    // name.
    journal.fd_ = Fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!journal.fd_.valid() || ::flock(journal.fd_.get(), LOCK_EX) != 0 ||
        !writeAll(journal.fd_.get(), content.data(), content.size()) ||
        ::fdatasync(journal.fd_.get()) != 0)
        return std::nullopt;
    // One left by a dead writer of this file is older than what is written now; a live one
    // would hold the file's lock, which our caller holds.
    ::unlink(journal.path_.c_str());
    const std::string self = "/proc/self/fd/" + std::to_string(journal.fd_.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, journal.path_.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return std::nullopt;
    return journal;
}

void Journal::done()
{
    ::unlink(path_.c_str());
    fd_.reset();
}

void finishInterruptedRewrite(const core::Bytes& path, int fd)
{
    const core::Bytes journalName = journalPath(fd);
    if (journalName.empty())
        return;
    const Fd journal(::open(journalName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!journal.valid() || ::flock(journal.get(), LOCK_EX | LOCK_NB) != 0)
        return; // none, or its writer lives and is writing
    struct stat named {};
    if (::fstat(journal.get(), &named) != 0 || named.st_nlink == 0)
        return; // done and removed since the open
    core::FileResult<Place> located = locate(path);
    if (!located)
        return;
    const Place& place = located.value();
    const Fd out(::openat(place.folder.get(), place.name.c_str(),
                          O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    struct stat read {};
    if (!out.valid() || ::fstat(out.get(), &st) != 0 || ::fstat(fd, &read) != 0 ||
        st.st_dev != read.st_dev || st.st_ino != read.st_ino)
        return;
    if (!lockWithin(out.get(), LOCK_EX, 1000))
        return;
    markAsOurs(out.get(), true);
    core::Bytes content;
    if (!readAll(journal.get(), content) || !writeAll(out.get(), content.data(), content.size()) ||
        ::ftruncate(out.get(), static_cast<off_t>(content.size())) != 0 ||
        ::fdatasync(out.get()) != 0)
        return;
    ::unlink(journalName.c_str());
}

} // namespace skyvane::os::posix
