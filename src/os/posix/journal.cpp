#include "os/posix/journal.h"

#include "core/sha256.h"
#include "os/posix/beside.h"
#include "os/posix/errors.h"
#include "os/posix/user_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

using core::FileError;
using core::Problem;

// Another copy of ours rewriting the same file in place holds its lock for one rewrite. A lock
// without our mark may be of a copy that took the lock a moment ago and marks it next.
constexpr int busyWaitMs = 5000;
constexpr int foreignWaitMs = 250;

// The unit in which a disk writes (a sector): a power cut leaves each either old or new.
constexpr std::int64_t blockSize = 512;
constexpr std::size_t digestSize = 16;
constexpr char magic[16] = {'S', 'k', 'y', 'v', 'a', 'n', 'e', ' ',
                            'j', 'o', 'u', 'r', 'n', 'a', 'l', '1'};
// The old content starts on a boundary of the file system's blocks, where the kernel can share
// them with the file's instead of copying them.
constexpr std::int64_t contentAlign = 65536;

// No device number: a disk that comes back after a power cut may get another one (another loop
// device, another order of probing), and its journals must still be found.
struct Identity {
    std::uint64_t inode = 0;
    std::int64_t bornSeconds = 0;
    std::uint64_t bornNanoseconds = 0;
    bool operator==(const Identity&) const = default;
};

struct Header {
    char magic[16];
    Identity file;
    std::int64_t oldSize;
    std::int64_t newSize;
    std::int64_t block;
    std::int64_t contentAt;
    // Of the new content up to the old end, in the block where that end falls short of the
    // block's: a file that grows may reach the disk still at its old size with that much new.
    char newToOldEnd[digestSize];
    std::uint8_t digest[32]; // of the header with this zero, and of the blocks' digests
};

std::optional<Identity> identityOf(int fd)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    Identity id;
    id.inode = st.stx_ino;
    // The time of birth tells the file from a later one that was given the same inode, where
    // the file system keeps it.
    if (st.stx_mask & STATX_BTIME) {
        id.bornSeconds = st.stx_btime.tv_sec;
        id.bornNanoseconds = st.stx_btime.tv_nsec;
    }
    return id;
}

core::Bytes nameFor(const Identity& id)
{
    char name[160];
    std::snprintf(name, sizeof name, ".skyvane-journal-%llu-%lld.%llu",
                  static_cast<unsigned long long>(id.inode), static_cast<long long>(id.bornSeconds),
                  static_cast<unsigned long long>(id.bornNanoseconds));
    return name;
}

core::Bytes digestOf(const char* data, std::size_t size)
{
    const auto full = core::sha256(core::Bytes(data, size));
    return core::Bytes(reinterpret_cast<const char*>(full.data()), digestSize);
}

std::int64_t blocksIn(std::int64_t size)
{
    return (size + blockSize - 1) / blockSize;
}

// The digest of each block of the new content, and of the new content up to the old end where
// that end lies inside one of them.
int newDigests(const Content& content, Header& header, core::Bytes& digests)
{
    digests.clear();
    digests.reserve(static_cast<std::size_t>(blocksIn(content.size)) * digestSize);
    std::vector<char> chunk(65536);
    for (std::int64_t at = 0; at < content.size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(65536, content.size - at));
        const char* data = nullptr;
        std::size_t got = want;
        if (content.bytes) {
            data = content.bytes->data() + at;
        } else {
            if (const int code = readAt(content.fd, chunk.data(), want, at, got))
                return code;
            if (got < want)
                return sourceChanged;
            data = chunk.data();
        }
        for (std::size_t b = 0; b < got; b += blockSize)
            digests += digestOf(data + b, std::min<std::size_t>(blockSize, got - b));
        const std::int64_t oldEnd = header.oldSize;
        const std::int64_t oldEndBlock = oldEnd / blockSize * blockSize;
        if (oldEnd % blockSize != 0 && oldEnd < content.size && oldEndBlock >= at &&
            oldEndBlock < at + static_cast<std::int64_t>(got)) {
            const core::Bytes partial =
                digestOf(data + (oldEndBlock - at), static_cast<std::size_t>(oldEnd - oldEndBlock));
            std::memcpy(header.newToOldEnd, partial.data(), digestSize);
        }
        at += static_cast<std::int64_t>(got);
    }
    return 0;
}

// Looked up once: a user database on the network (LDAP, say) is asked no more than that, and
// a process's user does not change.
const core::Bytes& homeFolder()
{
    static const core::Bytes home = [] {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
            !found || !found->pw_dir)
            return core::Bytes();
        return core::Bytes(found->pw_dir);
    }();
    return home;
}

std::optional<Place> placeOf(const core::Bytes& folder)
{
    if (folder.empty())
        return std::nullopt;
    Place place;
    place.folder = Fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!place.folder.valid())
        return std::nullopt;
    place.folderPath = folder;
    return place;
}

std::optional<Place> userPlace(bool make)
{
    return placeOf(journalFolderUnder(homeFolder(), make));
}

std::optional<Place> besidePlace(const Place& place)
{
    Place beside;
    beside.folder = Fd(::openat(place.folder.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!beside.folder.valid())
        return std::nullopt;
    beside.folderPath = place.folderPath;
    return beside;
}

// Where the journals of the file at place may be: beside it, then the user's own folder.
std::vector<Place> journalPlaces(const Place& place)
{
    std::vector<Place> places;
    if (std::optional<Place> beside = besidePlace(place))
        places.push_back(std::move(*beside));
    if (std::optional<Place> user = userPlace(false))
        places.push_back(std::move(*user));
    return places;
}

void sealHeader(Header& header, const core::Bytes& digests)
{
    std::memset(header.digest, 0, sizeof header.digest);
    core::Bytes all(reinterpret_cast<const char*>(&header), sizeof header);
    all += digests;
    const auto sum = core::sha256(all);
    std::memcpy(header.digest, sum.data(), sizeof header.digest);
}

// A journal's header and block digests, where they are whole and its own.
bool readJournal(int fd, Header& header, core::Bytes& digests)
{
    std::size_t got = 0;
    if (readAt(fd, reinterpret_cast<char*>(&header), sizeof header, 0, got) != 0 ||
        got != sizeof header || std::memcmp(header.magic, magic, sizeof magic) != 0 ||
        header.block != blockSize || header.oldSize < 0 || header.newSize < 0 ||
        header.contentAt < static_cast<std::int64_t>(sizeof header))
        return false;
    const std::int64_t digestBytes =
        blocksIn(header.newSize) * static_cast<std::int64_t>(digestSize);
    if (static_cast<std::int64_t>(sizeof header) + digestBytes > header.contentAt)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size != header.contentAt + header.oldSize)
        return false;
    digests.assign(static_cast<std::size_t>(digestBytes), '\0');
    if (readAt(fd, digests.data(), digests.size(), sizeof header, got) != 0 ||
        got != digests.size())
        return false;
    Header sealed = header;
    sealHeader(sealed, digests);
    return std::memcmp(sealed.digest, header.digest, sizeof header.digest) == 0;
}

enum class State {
    Untouched, // the old content, whole
    Done,      // the new content, whole
    Mixed,     // blocks of each, as only the rewrite leaves them
    Foreign,   // neither: changed since by someone else
};

int examine(int file, int journal, const Header& header, const core::Bytes& digests, State& state)
{
    struct stat st {};
    if (::fstat(file, &st) != 0)
        return errno;
    const std::int64_t size = st.st_size;
    const std::int64_t oldSize = header.oldSize, newSize = header.newSize;
    if (size < std::min(oldSize, newSize) || size > std::max(oldSize, newSize)) {
        state = State::Foreign;
        return 0;
    }
    bool untouched = size == oldSize, done = size == newSize, mixed = true;
    std::vector<char> now(65536), old(65536);
    for (std::int64_t at = 0; at < size && (untouched || done || mixed);) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(65536, size - at));
        std::size_t got = 0, oldGot = 0;
        if (const int code = readAt(file, now.data(), want, at, got))
            return code;
        if (got < want)
            return EAGAIN; // shortened while it is looked at, under the lock: someone else's
        if (at < oldSize) {
            const std::size_t oldWant =
                static_cast<std::size_t>(std::min<std::int64_t>(65536, oldSize - at));
            if (const int code =
                    readAt(journal, old.data(), oldWant, header.contentAt + at, oldGot))
                return code;
        }
        for (std::size_t b = 0; b < got; b += blockSize) {
            const std::int64_t start = at + static_cast<std::int64_t>(b);
            const std::size_t length = std::min<std::size_t>(blockSize, got - b);
            const char* block = now.data() + b;
            const std::int64_t oldLength =
                start < oldSize ? std::min(blockSize, oldSize - start) : 0;
            const std::int64_t newLength =
                start < newSize ? std::min(blockSize, newSize - start) : 0;
            const bool isOld = oldLength == static_cast<std::int64_t>(length) &&
                               std::memcmp(block, old.data() + b, length) == 0;
            const std::size_t index = static_cast<std::size_t>(start / blockSize) * digestSize;
            const bool isNew = newLength == static_cast<std::int64_t>(length) &&
                               digestOf(block, length) == digests.substr(index, digestSize);
            // Past the old end, where the size reached the disk before the data: zeros, after
            // the old content's last bytes in the block where it ended.
            const std::size_t oldPart =
                static_cast<std::size_t>(std::clamp<std::int64_t>(oldSize - start, 0, length));
            const bool isZero =
                start + static_cast<std::int64_t>(length) > oldSize &&
                std::memcmp(block, old.data() + b, oldPart) == 0 &&
                std::all_of(block + oldPart, block + length, [](char c) { return c == 0; });
            // Where the new content ends before the old, not yet cut short: the old bytes
            // after it, or zeros where the cut reached the page but not yet the size.
            const auto zero = [](const char* from, const char* to) {
                return std::all_of(from, to, [](char c) { return c == 0; });
            };
            const bool isNewThenOld =
                newLength > 0 && newLength < static_cast<std::int64_t>(length) &&
                oldLength == static_cast<std::int64_t>(length) &&
                digestOf(block, static_cast<std::size_t>(newLength)) ==
                    digests.substr(index, digestSize) &&
                (std::memcmp(block + newLength, old.data() + b + newLength,
                             length - static_cast<std::size_t>(newLength)) == 0 ||
                 zero(block + newLength, block + length));
            const bool isCutToZero =
                newSize < oldSize && start >= newSize && zero(block, block + length);
            // The file still at its old size, which ends inside a block, with the new content
            // up to there.
            const bool isNewToOldEnd =
                size == oldSize && start + static_cast<std::int64_t>(length) == oldSize &&
                newLength > static_cast<std::int64_t>(length) &&
                digestOf(block, length) ==
                    core::Bytes(header.newToOldEnd, header.newToOldEnd + digestSize);
            untouched = untouched && isOld;
            done = done && isNew;
            mixed =
                mixed && (isOld || isNew || isZero || isNewThenOld || isNewToOldEnd || isCutToZero);
        }
        at += static_cast<std::int64_t>(got);
    }
    state = untouched ? State::Untouched
            : done    ? State::Done
            : mixed   ? State::Mixed
                      : State::Foreign;
    return 0;
}

int putBack(int journal, const Header& header, int file)
{
    if (const int code = copyRange(journal, header.contentAt, file, 0, header.oldSize))
        return code == sourceChanged ? EIO : code;
    if (::ftruncate(file, header.oldSize) != 0 || ::fdatasync(file) != 0)
        return errno;
    return 0;
}

// Writes the journal in place's folder under name; a failure leaves nothing there.
core::FileResult<NewFile> writeJournal(const Place& place, const core::Bytes& name, int file,
                                       const Header& header, const core::Bytes& digests)
{
    core::FileResult<NewFile> created = createBeside(place, 0600);
    if (!created)
        return created;
    NewFile& journal = created.value();
    core::Bytes head(reinterpret_cast<const char*>(&header), sizeof header);
    head += digests;
    head.resize(static_cast<std::size_t>(header.contentAt), '\0');
    int code = writeAllAt(journal.fd.get(), head.data(), head.size(), 0);
    if (!code)
        code = copyRange(file, 0, journal.fd.get(), header.contentAt, header.oldSize);
    if (code == sourceChanged)
        code = EIO;
    if (!code && ::fdatasync(journal.fd.get()) != 0)
        code = errno;
    if (!code)
        code = nameBeside(journal, place);
    if (!code &&
        ::renameat(place.folder.get(), journal.name.c_str(), place.folder.get(), name.c_str()) != 0)
        code = errno;
    if (code) {
        if (!journal.name.empty())
            ::unlinkat(place.folder.get(), journal.name.c_str(), 0);
        return core::fail(systemError(place.folderPath, code));
    }
    if (const int unsynced = syncFolder(place.folder.get())) {
        ::unlinkat(place.folder.get(), name.c_str(), 0);
        return core::fail(systemError(place.folderPath, unsynced));
    }
    return created;
}

} // namespace

core::Bytes journalFolderUnder(const core::Bytes& home, bool make)
{
    // The home itself may be reached through a link (a home moved to another disk); what is
    // made in it must be ours alone.
    struct stat st {};
    if (home.empty() || home[0] != '/' || ::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    core::Bytes folder = home;
    for (const char* part : {"/.local", "/state", "/skyvane"}) {
        const core::Bytes parent = folder;
        folder += part;
        // A folder made now is named on the disk before a journal in it counts on it.
        if (make && ::mkdir(folder.c_str(), 0700) == 0) {
            const Fd above(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (above.valid())
                (void)syncFolder(above.get());
        }
    }
    struct statfs fs {};
    if (!privateTo(folder, true) || ::statfs(folder.c_str(), &fs) != 0 ||
        fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC)
        return {};
    return folder;
}

std::optional<FileError> lockToRewrite(int fd, const core::Bytes& target)
{
    bool had = lockWithin(fd, LOCK_EX, foreignWaitMs);
    int code = had ? 0 : errno;
    const bool ours = !had && code == EWOULDBLOCK && markedAsOurs(fd);
    if (ours) {
        had = lockWithin(fd, LOCK_EX, busyWaitMs);
        code = had ? 0 : errno;
    }
    if (!had) {
        if (code != EWOULDBLOCK)
            return systemError(target, code);
        return problemAt(ours ? Problem::Busy : Problem::LockedByOther, target);
    }
    markAsOurs(fd, true);
    return std::nullopt;
}

core::FileResult<Journal> Journal::keep(const Place& place, int fd, const Content& content)
{
    const core::Bytes target = place.path();
    const std::optional<Identity> id = identityOf(fd);
    struct stat st {};
    if (!id || ::fstat(fd, &st) != 0)
        return core::fail(systemError(target, errno));
    Header header{};
    std::memcpy(header.magic, magic, sizeof magic);
    header.file = *id;
    header.oldSize = st.st_size;
    header.newSize = content.size;
    header.block = blockSize;
    core::Bytes digests;
    if (const int code = newDigests(content, header, digests))
        return core::fail(code == sourceChanged ? problemAt(Problem::Changed, {})
                                                : systemError(target, code));
    header.contentAt =
        (static_cast<std::int64_t>(sizeof header + digests.size()) + contentAlign - 1) /
        contentAlign * contentAlign;
    sealHeader(header, digests);
    const core::Bytes name = nameFor(*id);

    // Beside the file where its folder takes and drops names, else in the user's own folder.
    std::optional<FileError> firstError;
    std::vector<std::optional<Place>> places;
    if (::faccessat(place.folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0 &&
        !keepsEveryName(place))
        places.push_back(besidePlace(place));
    places.push_back(userPlace(true));
    for (const std::optional<Place>& where : places) {
        if (!where)
            continue;
        core::FileResult<NewFile> written = writeJournal(*where, name, fd, header, digests);
        if (written) {
            Journal journal;
            journal.folder_ =
                Fd(::openat(where->folder.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
            journal.name_ = name;
            journal.fd_ = std::move(written.value().fd);
            return journal;
        }
        if (!firstError)
            firstError = written.error();
    }
    if (firstError)
        return core::fail(*firstError);
    return core::fail(problemAt(Problem::Unprotected, target));
}

void Journal::done()
{
    if (folder_.valid())
        ::unlinkat(folder_.get(), name_.c_str(), 0);
    fd_.reset();
    folder_.reset();
}

int Journal::undo(int fd)
{
    Header header{};
    core::Bytes digests;
    if (!readJournal(fd_.get(), header, digests))
        return EIO;
    if (const int code = putBack(fd_.get(), header, fd))
        return code;
    done();
    return 0;
}

core::FileStatus settleRewrite(const Place& place, int fd, bool locked)
{
    const std::optional<Identity> id = identityOf(fd);
    if (!id)
        return {};
    const core::Bytes name = nameFor(*id);
    std::vector<Place> places = journalPlaces(place);
    const auto there = [&](const Place& where) {
        struct stat st {};
        return ::fstatat(where.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    if (std::none_of(places.begin(), places.end(), there))
        return {};
    const core::Bytes target = place.path();
    Fd writer;
    int file = fd;
    if (!locked) {
        writer = Fd(::openat(place.folder.get(), place.name.c_str(),
                             O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (!writer.valid())
            return core::fail(systemError(target, errno));
        if (identityOf(writer.get()) != id)
            return {}; // renamed over since: the file read now is another
        if (std::optional<FileError> refused = lockToRewrite(writer.get(), target))
            return core::fail(*refused);
        file = writer.get();
    }
    // Under the lock: whatever is there now is a dead writer's, since a live one holds it.
    for (const Place& where : places) {
        const Fd journal(::openat(where.folder.get(), name.c_str(),
                                  O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!journal.valid())
            continue;
        Header header{};
        core::Bytes digests;
        if (readJournal(journal.get(), header, digests) && header.file == *id) {
            State state = State::Foreign;
            if (const int code = examine(file, journal.get(), header, digests, state))
                return core::fail(systemError(target, code));
            if (state == State::Mixed) {
                if (const int code = putBack(journal.get(), header, file))
                    return core::fail(systemError(target, code));
            }
        }
        ::unlinkat(where.folder.get(), name.c_str(), 0);
        (void)syncFolder(where.folder.get());
    }
    return {};
}

} // namespace skyvane::os::posix
