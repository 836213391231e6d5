// Replacing a target through the panorama update, beside `cp` over the target, beside `cp` to a
// temporary name plus `mv` (the same atomic work), and beside the floor of that work done in
// this process (copy_file_range into a new file, rename over the target, nothing else), in
// each folder given (a tmpfs and a disk folder, say). The page cache is written out before
// every run, and each run is timed with the writeback it leaves: a syncfs of the folder's file
// system after it is counted on every side, since a copy that leaves its data to the kernel
// only defers that cost. The four take turns in each round, so that a busy moment of the
// machine falls on all of them alike.
//
// The update runs inside the program, as the background copy does it; `cp` and `mv` are
// processes, whose start (loading cp's libraries, say) is no part of a copy. Each yardstick
// is therefore timed from posix_spawn to waitpid, and the same tool's empty run (an empty file
// copied, an empty file renamed), measured the same way in the same folder, is subtracted.
// Each ratio is given as the median (min) of the rounds' own ratios.
//
// The update is durable (the new file flushed before the rename, the folder after it), so it
// is also set beside the plain way of making a copy durable: `cp` followed by `sync` of the
// copied file. The Save of the settings file is set beside the same durable protocol written
// plainly in a few lines. Whatever happens (a full disk, a failed step), the work folder goes.
//   replace_bench FOLDER...
#include "os/posix/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <string>
#include <vector>

#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The work folder of the moment, removed at any exit.
std::string workFolder;

int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    ::remove(path);
    return 0;
}

void removeWork()
{
    if (!workFolder.empty())
        ::nftw(workFolder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    workFolder.clear();
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// The folder whose file system each run's writeback is waited for on.
int syncFolder = -1;

void syncWork()
{
    if (syncFolder >= 0)
        ::syncfs(syncFolder);
}

// Runs a program to its end and gives the milliseconds from its spawn to its exit and the
// writeback it left.
double runMs(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::sync();
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    syncWork();
    const double ms = msSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return ms;
}

bool makeFile(const std::string& path, long long bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::string chunk(1024 * 1024, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 131 + 7);
    bool ok = true;
    for (long long written = 0; ok && written < bytes;) {
        const auto size = static_cast<std::size_t>(
            std::min<long long>(static_cast<long long>(chunk.size()), bytes - written));
        const ssize_t put = ::write(fd, chunk.data(), size);
        ok = put > 0;
        written += put;
    }
    return ::close(fd) == 0 && ok;
}

// The floor of an atomic replacement: the content copied into a new file by the kernel, then
// renamed over the target; no lock, no check, no attributes.
bool copyAndRename(const std::string& source, const std::string& target)
{
    const std::string temporary = target + ".floor";
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    for (ssize_t copied = 1; ok && copied > 0;) {
        copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        ok = copied >= 0;
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    return ok && ::rename(temporary.c_str(), target.c_str()) == 0;
}

// The file system's name, from its magic number: the replacement takes a different way on
// each of them.
std::string fileSystemOf(const std::string& folder)
{
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0)
        return "?";
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994UL:
        return "tmpfs";
    case 0xEF53UL:
        return "ext4";
    case 0x9123683EUL:
        return "btrfs";
    case 0x58465342UL:
        return "xfs";
    case 0x794C7630UL:
        return "overlayfs";
    default:
        return "other";
    }
}

// What the update is to reach on each file system.
const char* goalOn(const std::string& fs)
{
    if (fs == "ext4")
        return "goal: <= 0.95 x cp from 16 MiB up, with the writeback";
    if (fs == "tmpfs")
        return "goal: <= 1.00 x cp";
    if (fs == "btrfs" || fs == "xfs")
        return "goal: a clone, far below cp";
    return "no goal set for this file system";
}

std::string loadNow()
{
    std::string load = "?";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, file)) {
            load = line;
            while (!load.empty() && load.back() == '\n')
                load.pop_back();
        }
        std::fclose(file);
    }
    return load;
}

struct Ratio {
    double median;
    double min;
};

Ratio ratios(const std::vector<double>& ours, const std::vector<double>& theirs)
{
    std::vector<double> each;
    for (std::size_t i = 0; i < ours.size(); ++i)
        each.push_back(theirs[i] > 0 ? ours[i] / theirs[i] : 0);
    return {median(each), minimum(each)};
}

// The durable protocol written plainly: a new file beside the old, flushed, renamed over it,
// the folder flushed.
bool plainSave(const std::string& target, const std::string& content)
{
    const std::string temporary = target + ".plain";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok =
        out >= 0 &&
        ::write(out, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
        ::fdatasync(out) == 0;
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    const int folder =
        ::open(target.substr(0, target.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return ok;
}

bool benchSave(const std::string& dir)
{
    std::printf("the Save of the settings file, beside the same protocol written plainly\n");
    std::printf("%10s %7s %9s %10s %15s\n", "size", "rounds", "save ms", "plain ms", "vs plain");
    const std::string target = dir + "/skyvane.ini";
    for (const int kib : {4, 256, 4096}) {
        std::string content(static_cast<std::size_t>(kib) * 1024, 'x');
        for (std::size_t i = 0; i < content.size(); i += 60)
            content[i] = '\n';
        std::vector<double> save;
        std::vector<double> plain;
        for (int round = 0; round < 15; ++round) {
            ::sync();
            Clock::time_point start = Clock::now();
            const skyvane::core::FileStatus saved =
                skyvane::os::posix::replaceWith(target, content);
            save.push_back(msSince(start));
            if (!saved) {
                std::fprintf(stderr, "save failed: %s\n", saved.error().reason.c_str());
                return false;
            }
            ::sync();
            start = Clock::now();
            if (!plainSave(target, content)) {
                std::fprintf(stderr, "the plain save failed: %s\n", std::strerror(errno));
                return false;
            }
            plain.push_back(msSince(start));
        }
        const Ratio ratio = ratios(save, plain);
        std::printf("%6d KiB %7d %9.2f %10.2f %8.2f (%.2f)\n", kib, 15, median(save), median(plain),
                    ratio.median, ratio.min);
        std::fflush(stdout);
    }
    return true;
}

bool benchIn(const std::string& base)
{
    std::string dir = base + "/skyvane-bench-XXXXXX";
    if (!::mkdtemp(dir.data())) {
        std::fprintf(stderr, "cannot make a work folder in %s\n", base.c_str());
        return false;
    }
    workFolder = dir;
    const std::string fs = fileSystemOf(dir);
    syncFolder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::printf("in %s (%s); load average at the start: %s\n", base.c_str(), fs.c_str(),
                loadNow().c_str());
    std::printf("%s; ratios as median (min) of the rounds\n", goalOn(fs));

    const std::string target = dir + "/fall_day1.bmp";
    const std::string temporary = dir + "/fall_day1.bmp.tmp";
    const std::string empty = dir + "/empty.bmp";
    const std::string emptyCopy = dir + "/empty-copy.bmp";
    if (!makeFile(empty, 0)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return false;
    }
    std::vector<double> cpStarts;
    std::vector<double> mvStarts;
    std::vector<double> syncStarts;
    for (int i = 0; i < 15; ++i) {
        cpStarts.push_back(runMs({"cp", empty, emptyCopy}));
        syncStarts.push_back(runMs({"sync", emptyCopy}));
        mvStarts.push_back(runMs({"mv", emptyCopy, temporary}));
        ::unlink(temporary.c_str());
    }
    const double cpStart = median(cpStarts);
    const double mvStart = median(mvStarts);
    const double syncStart = median(syncStarts);
    std::printf("empty runs subtracted from the yardsticks (median of 15): cp %.2f ms, mv %.2f "
                "ms, sync %.2f ms\n",
                cpStart, mvStart, syncStart);
    std::printf("%8s %7s %11s %9s %12s %10s %14s %15s %15s %15s %15s\n", "size", "rounds",
                "update ms", "cp ms", "cp + mv ms", "floor ms", "cp + sync ms", "vs cp",
                "vs cp + mv", "vs floor", "vs cp + sync");

    for (const int mib : {1, 16, 128, 512}) {
        const int rounds = mib >= 512 ? 5 : 9;
        const std::string source = dir + "/panorama-" + std::to_string(mib) + ".bmp";
        if (!makeFile(source, static_cast<long long>(mib) * 1024 * 1024) ||
            !makeFile(target, 1024)) {
            std::fprintf(stderr, "cannot write the test files\n");
            return false;
        }
        std::vector<double> update;
        std::vector<double> cp;
        std::vector<double> cpMv;
        std::vector<double> floor;
        std::vector<double> cpSync;
        for (int round = 0; round < rounds; ++round) {
            ::sync();
            const Clock::time_point start = Clock::now();
            const skyvane::core::CopyStatus copied = skyvane::os::posix::copyOver(source, target);
            syncWork();
            update.push_back(msSince(start));
            if (!copied) {
                std::fprintf(stderr, "update failed: %s: %s\n", copied.error().file.path.c_str(),
                             copied.error().file.reason.c_str());
                return false;
            }
            cp.push_back(runMs({"cp", source, target}) - cpStart);
            cpMv.push_back(runMs({"cp", source, temporary}) - cpStart +
                           runMs({"mv", temporary, target}) - mvStart);
            ::sync();
            const Clock::time_point floorStart = Clock::now();
            if (!copyAndRename(source, target)) {
                std::fprintf(stderr, "the plain copy and rename failed\n");
                return false;
            }
            syncWork();
            floor.push_back(msSince(floorStart));
            cpSync.push_back(runMs({"cp", source, target}) - cpStart + runMs({"sync", target}) -
                             syncStart);
        }
        const auto text = [](const Ratio& ratio) {
            char out[32];
            std::snprintf(out, sizeof out, "%.2f (%.2f)", ratio.median, ratio.min);
            return std::string(out);
        };
        std::printf("%4d MiB %7d %11.2f %9.2f %12.2f %10.2f %14.2f %15s %15s %15s %15s\n", mib,
                    rounds, median(update), median(cp), median(cpMv), median(floor), median(cpSync),
                    text(ratios(update, cp)).c_str(), text(ratios(update, cpMv)).c_str(),
                    text(ratios(update, floor)).c_str(), text(ratios(update, cpSync)).c_str());
        std::fflush(stdout);
        ::unlink(source.c_str());
    }
    if (!benchSave(dir))
        return false;
    removeWork();
    ::close(syncFolder);
    syncFolder = -1;
    std::printf("load average at the end: %s\n", loadNow().c_str());
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    std::atexit(removeWork);
    std::vector<std::string> folders(argv + 1, argv + argc);
    if (folders.empty())
        folders.emplace_back("/tmp");
    for (const std::string& folder : folders) {
        if (!benchIn(folder)) {
            removeWork();
            return 1;
        }
        std::printf("\n");
    }
    return 0;
}
