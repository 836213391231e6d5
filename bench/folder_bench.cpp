// An update whose entry is a folder of many bitmaps (100,000 by default): the one pass over
// the folder that chooses a bitmap, and the copy of it over the target, as the background copy
// does them, beside the shell's way to the same result, `ls -f` of the folder (its names
// unsorted, as the folder holds them) and `cp` of the chosen file over the target. Each side is
// timed with the writeback it leaves (a syncfs after it), with the page cache written out
// before it; `ls -f` and `cp` are processes, so each is timed from posix_spawn to waitpid, less
// the same tool's empty run (an empty folder listed, an empty file copied) measured the same
// way. The sides take turns in each round, and the ratio is the median (min) of the rounds' own.
//   folder_bench WORK-FOLDER [BITMAPS] [ROUNDS]
#include "core/draw.h"
#include "os/posix/files.h"
#include "os/posix/folder_draw.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int syncFolder = -1;

// A program to its end, its output thrown away: the ms from its spawn to its exit and the
// writeback it left.
double runMs(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::sync();
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::syncfs(syncFolder);
    const double ms = msSince(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return ms;
}

bool writePicture(const std::string& path, std::size_t bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::vector<unsigned char> block(65536);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 7919u >> 3);
    for (std::size_t written = 0; written < bytes; written += block.size())
        std::fwrite(block.data(), 1, std::min(block.size(), bytes - written), file);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: folder_bench WORK-FOLDER [BITMAPS] [ROUNDS]\n");
        return 2;
    }
    const std::string work = argv[1];
    const long count = argc > 2 ? std::atol(argv[2]) : 100000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 15;
    const std::string folder = work + "/bitmaps";
    const std::string emptyFolder = work + "/no-bitmaps";
    const std::string emptyFile = work + "/empty";
    const std::string target = work + "/fall_day1.bmp";
    ::mkdir(folder.c_str(), 0755);
    ::mkdir(emptyFolder.c_str(), 0755);
    // Every bitmap is a name of one of a few 4 MiB pictures (ext4 gives a file 65,000 names at
    // most), so that whichever is drawn can be copied and the folder costs next to no room.
    constexpr long namesPerPicture = 30000;
    std::vector<std::string> pictures;
    for (long i = 0; i < count; i += namesPerPicture) {
        pictures.push_back(work + "/picture " + std::to_string(pictures.size()));
        if (!writePicture(pictures.back(), 4u << 20)) {
            std::fprintf(stderr, "cannot write in %s\n", work.c_str());
            return 1;
        }
    }
    if (!writePicture(emptyFile, 0)) {
        std::fprintf(stderr, "cannot write in %s\n", work.c_str());
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/sky %06ld.bmp", i);
        const std::string& picture = pictures[static_cast<std::size_t>(i / namesPerPicture)];
        if (::link(picture.c_str(), (folder + name).c_str()) != 0) {
            std::perror("link");
            return 1;
        }
    }
    syncFolder = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    std::vector<double> update;
    std::vector<double> shell;
    std::vector<double> ratio;
    for (int round = 0; round < rounds; ++round) {
        ::sync();
        const Clock::time_point start = Clock::now();
        const skyvane::core::Pick pick = skyvane::core::timeSeededPick();
        const auto chosen = skyvane::os::posix::drawFromFolder(folder, pick);
        if (!chosen || !chosen.value()) {
            std::fprintf(stderr, "no bitmap drawn from %s\n", folder.c_str());
            return 1;
        }
        const skyvane::core::CopyStatus copied =
            skyvane::os::posix::copyOver(*chosen.value(), target);
        ::syncfs(syncFolder);
        update.push_back(msSince(start));
        if (!copied) {
            std::fprintf(stderr, "update failed: %s\n", copied.error().file.reason.c_str());
            return 1;
        }
        const double listing = runMs({"ls", "-f", folder}) - runMs({"ls", "-f", emptyFolder});
        const double copy =
            runMs({"cp", *chosen.value(), target}) - runMs({"cp", emptyFile, target});
        shell.push_back(listing + copy);
        ratio.push_back(update.back() / shell.back());
    }
    std::sort(ratio.begin(), ratio.end());
    std::printf("%-10s %7s %12s %18s %18s\n", "bitmaps", "rounds", "update ms", "ls -f + cp ms",
                "ratio");
    std::printf("%-10ld %7d %12.2f %18.2f %11.2f (%.2f)\n", count, rounds, median(update),
                median(shell), ratio[ratio.size() / 2], ratio.front());

    for (long i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/sky %06ld.bmp", i);
        ::unlink((folder + name).c_str());
    }
    pictures.push_back(emptyFile);
    pictures.push_back(target);
    for (const std::string& file : pictures)
        ::unlink(file.c_str());
    ::rmdir(folder.c_str());
    ::rmdir(emptyFolder.c_str());
    ::close(syncFolder);
    return 0;
}
