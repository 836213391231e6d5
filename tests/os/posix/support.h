#pragma once

#include "core/bytes.h"
#include "core/file_error.h"

#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

// What the tests of the POSIX layer share: a private folder, whole files, a size limit and
// child processes, on the standard library and POSIX alone.
namespace skyvane::test {

// A fresh folder of its own, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    // In parent rather than in TMPDIR.
    explicit TempDir(const core::Bytes& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const core::Bytes& path() const { return path_; }
    core::Bytes filePath(const core::Bytes& name) const { return path_ + '/' + name; }

private:
    core::Bytes path_;
};

// Removes a tree, whatever its modes.
void removeTree(const core::Bytes& path);

core::Bytes readBytes(const core::Bytes& path);
void writeBytes(const core::Bytes& path, const core::Bytes& bytes, mode_t mode = 0644);

// The names in a folder that are not folders themselves, hidden ones included, sorted.
std::vector<core::Bytes> filesIn(const core::Bytes& folder);

// The error as a test failure shows it: problem, path and the system's words.
std::string describe(const core::FileError& error);

// For its lifetime, files this process writes cannot grow past the given size (RLIMIT_FSIZE);
// the test main ignores SIGXFSZ, as the program does, so a write past it fails with EFBIG.
// Root ignores file modes; this is how tests make a write fail as root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

// A program run as a child, its standard input and output on pipes; killed at the end if it
// still runs.
class Child {
public:
    // environment: NAME=VALUE entries that replace or add to this process's own.
    Child(const std::vector<std::string>& command,
          const std::vector<std::string>& environment = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // One line of its output without the line feed; empty when none comes within the time.
    std::string readLine(int timeoutMs = 10000);
    // Closes its standard input.
    void closeInput();
    void kill();
    // Waits for its end; its exit code, or -1 when it was killed or did not end in time.
    int wait(int timeoutMs = 30000);
    bool running();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
    bool reaped_ = false;
    int status_ = 0;
};

// A small file system of its own, mounted at folder for the object's lifetime and unmounted
// (its loop device detached) when it goes, whatever the test did: "tmpfs", or a type that mkfs
// makes in an image file beside folder, never on the machine's own disks ("ntfs-3g" and
// "exfat-fuse" for those FUSE file systems). Needs root and the
// type's mkfs; where either is missing, mounted() is false and why() says what was missing.
class Mount {
public:
    Mount(const core::Bytes& folder, const std::string& type, long long bytes,
          const std::string& options = {});
    ~Mount();
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const core::Bytes& path() const { return folder_; }
    // Free room in bytes, as statvfs tells it to root, after the file system's pending writes
    // and frees are done.
    long long freeRoom() const;

private:
    core::Bytes folder_;
    bool mounted_ = false;
    std::string why_;
};

// Whether the home that the password database names, where journals go that cannot lie beside
// their file, is the tests' own: root's tests get one in a mount namespace of their process
// (support.cpp); where none can be made (a chroot), root's real home would take the journals,
// and every test process would share it.
bool homeIsTheTestsOwn();

// A folder's attribute flag (FS_APPEND_FL, FS_IMMUTABLE_FL) set for the object's lifetime and
// cleared when it goes; set() is false where the file system or the user could not set it, and
// where the home is not the tests' own (such a folder's journals go there).
class FolderFlag {
public:
    FolderFlag(core::Bytes folder, int flag);
    ~FolderFlag();
    FolderFlag(const FolderFlag&) = delete;
    FolderFlag& operator=(const FolderFlag&) = delete;
    bool set() const { return set_; }

private:
    core::Bytes folder_;
    int flag_;
    bool set_ = false;
};

// Runs a command to its end; its exit code, or -1.
int run(const std::vector<std::string>& command);

// Whether an executable of that name is on PATH.
bool onPath(const std::string& name);

} // namespace skyvane::test
