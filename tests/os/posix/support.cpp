#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>

#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace skyvane::test {

namespace {

// Journals that cannot lie beside their file go to the user's home as the password database
// names it. Root's tests get a home of their own for that, in a mount namespace of this process,
// so that nothing lands in the machine's own home.
bool homeIsOwn = true;

class PrivateHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        const passwd* user = ::getpwuid(::geteuid());
        if (::geteuid() != 0 || !user || !user->pw_dir)
            return;
        char pattern[] = "/var/tmp/skyvane-home-XXXXXX";
        if (!::mkdtemp(pattern)) {
            homeIsOwn = false;
            return;
        }
        folder_ = pattern;
        home_ = user->pw_dir;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder_.c_str(), home_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            home_.clear();
            homeIsOwn = false;
        }
    }
    void TearDown() override
    {
        if (!home_.empty())
            ::umount(home_.c_str());
        if (!folder_.empty())
            test::removeTree(folder_);
    }

private:
    core::Bytes folder_, home_;
};

[[maybe_unused]] ::testing::Environment* const privateHome =
    ::testing::AddGlobalTestEnvironment(new PrivateHome);

} // namespace

bool homeIsTheTestsOwn()
{
    return homeIsOwn;
}

TempDir::TempDir()
    : TempDir([] {
          const char* tmp = std::getenv("TMPDIR");
          return core::Bytes(tmp && *tmp ? tmp : "/tmp");
      }())
{
}

TempDir::TempDir(const core::Bytes& parent)
{
    std::string pattern = parent + "/skyvane-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a folder from " << pattern << ": " << std::strerror(errno);
    path_ = pattern;
}

TempDir::~TempDir()
{
    removeTree(path_);
}

void removeTree(const core::Bytes& path)
{
    // Opens every folder on the way so that nothing inside stays out of reach.
    ::nftw(
        path.c_str(),
        [](const char* name, const struct stat* st, int type, FTW*) {
            if (type == FTW_D || type == FTW_DNR)
                ::chmod(name, 0700);
            (void)st;
            return 0;
        },
        16, FTW_PHYS);
    ::nftw(
        path.c_str(),
        [](const char* name, const struct stat*, int type, FTW*) {
            if (type == FTW_DP || type == FTW_DNR)
                ::rmdir(name);
            else
                ::unlink(name);
            return 0;
        },
        16, FTW_PHYS | FTW_DEPTH);
}

core::Bytes readBytes(const core::Bytes& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "cannot read " << path << ": " << std::strerror(errno);
        return {};
    }
    core::Bytes bytes;
    char chunk[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

void writeBytes(const core::Bytes& path, const core::Bytes& bytes, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    ::fchmod(fd, mode);
    ::close(fd);
    ASSERT_EQ(put, static_cast<ssize_t>(bytes.size())) << path;
}

std::vector<core::Bytes> filesIn(const core::Bytes& folder)
{
    std::vector<core::Bytes> names;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) {
        ADD_FAILURE() << "cannot list " << folder;
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        struct stat st {};
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(st.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

std::string describe(const core::FileError& error)
{
    return "problem " + std::to_string(static_cast<int>(error.problem)) + " at " + error.path +
           (error.code ? ": " + error.reason : "");
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &saved_);
}

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    for (std::string& s : strings)
        list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string current(*entry);
        const std::string name = current.substr(0, current.find('=') + 1);
        const bool replaced = std::any_of(changes.begin(), changes.end(), [&](const auto& c) {
            return c.compare(0, name.size(), name) == 0;
        });
        if (!replaced)
            result.push_back(current);
    }
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

} // namespace

Child::Child(const std::vector<std::string>& command, const std::vector<std::string>& environment)
{
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> arguments = command;
    std::vector<std::string> variables = environmentWith(environment);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(variables);
    const int failed = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (failed) {
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << command.front() << ": " << std::strerror(failed);
    }
}

Child::~Child()
{
    kill();
    if (input_ >= 0)
        ::close(input_);
    if (output_ >= 0)
        ::close(output_);
}

std::string Child::readLine(int timeoutMs)
{
    for (int waited = 0;;) {
        const std::size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        if (output_ < 0 || waited >= timeoutMs)
            return {};
        pollfd ready{output_, POLLIN, 0};
        const int step = 100;
        if (::poll(&ready, 1, step) == 0) {
            waited += step;
            continue;
        }
        char chunk[256];
        const ssize_t got = ::read(output_, chunk, sizeof chunk);
        if (got <= 0)
            return {};
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

void Child::closeInput()
{
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

void Child::kill()
{
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

int Child::wait(int timeoutMs)
{
    const timespec step{0, 10 * 1000 * 1000};
    for (int waited = 0; pid_ > 0 && !reaped_; waited += 10) {
        const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            reaped_ = true;
            break;
        }
        if (waited >= timeoutMs)
            return -1;
        ::nanosleep(&step, nullptr);
    }
    return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool Child::running()
{
    if (pid_ <= 0 || reaped_)
        return false;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_)
        reaped_ = true;
    return !reaped_;
}

Mount::Mount(const core::Bytes& folder, const std::string& type, long long bytes,
             const std::string& options)
    : folder_(folder)
{
    if (::geteuid() != 0) {
        why_ = "needs root to mount a file system";
        return;
    }
    ::mkdir(folder.c_str(), 0755);
    std::vector<std::string> mount{"mount"};
    if (type == "tmpfs") {
        mount.insert(mount.end(),
                     {"-t", "tmpfs", "-o",
                      "size=" + std::to_string(bytes) + (options.empty() ? "" : "," + options),
                      "none"});
    } else {
        const std::string image = folder + ".image";
        // The FUSE file systems are made by the kernel's names and mounted by their own
        // programs, straight from the image.
        const bool fuse = type == "ntfs-3g" || type == "exfat-fuse";
        const std::string mkfs = type == "ntfs-3g"      ? "mkfs.ntfs"
                                 : type == "exfat-fuse" ? "mkfs.exfat"
                                                        : "mkfs." + type;
        if (!onPath(mkfs)) {
            why_ = mkfs + " is not installed";
            return;
        }
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, bytes) != 0) {
            why_ = "cannot make the image " + image;
            if (fd >= 0)
                ::close(fd);
            return;
        }
        ::close(fd);
        std::vector<std::string> make{mkfs};
        if (type == "xfs" || type == "btrfs")
            make.push_back("-f");
        if (type.rfind("ext", 0) == 0)
            make.insert(make.end(), {"-q", "-F", "-b", "4096"});
        if (type == "btrfs")
            make.push_back("-q");
        if (type == "ntfs-3g")
            make.insert(make.end(), {"-q", "-F", "-Q"});
        make.push_back(image);
        if (run(make) != 0) {
            why_ = "cannot make " + type + " in " + image;
            return;
        }
        if (fuse) {
            const std::string program = type == "ntfs-3g" ? "ntfs-3g" : "mount.exfat-fuse";
            if (!onPath(program)) {
                why_ = program + " is not installed";
                return;
            }
            // exFAT's wants a block device: mount makes the loop device, and takes it away
            // again at the unmount.
            if (type == "ntfs-3g")
                mount = {program, image};
            else
                mount.insert(mount.end(), {"-o", "loop", "-t", type, image});
        } else {
            mount.insert(mount.end(),
                         {"-o", "loop" + (options.empty() ? "" : "," + options), image});
        }
    }
    mount.push_back(folder);
    if (run(mount) != 0) {
        why_ = "cannot mount " + type + (options.empty() ? "" : " with " + options) +
               " here (no loop device, or no support in this kernel)";
        return;
    }
    mounted_ = true;
}

Mount::~Mount()
{
    if (mounted_ && run({"umount", folder_}) != 0)
        run({"umount", "-l", folder_});
    ::unlink((folder_ + ".image").c_str());
}

long long Mount::freeRoom() const
{
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
    struct statvfs fs {};
    if (::statvfs(folder_.c_str(), &fs) != 0)
        return -1;
    return static_cast<long long>(fs.f_bfree) * static_cast<long long>(fs.f_frsize);
}

int run(const std::vector<std::string>& command)
{
    Child child(command);
    child.closeInput();
    return child.wait(60000);
}

bool onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + '/' + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

FolderFlag::FolderFlag(core::Bytes folder, int flag) : folder_(std::move(folder)), flag_(flag)
{
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    // The journals of a folder that keeps every name go to the home, which must be the tests'.
    set_ = homeIsTheTestsOwn() && fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags |= flag_, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0)
        ::close(fd);
}

FolderFlag::~FolderFlag()
{
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (set_ && fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~flag_;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0)
        ::close(fd);
}

} // namespace skyvane::test
