#include "os/posix/files.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <string>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace skyvane;
using core::Bytes;
using Names = std::vector<Bytes>;

namespace {

Bytes text(const char* word, std::size_t size)
{
    Bytes bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += std::string(word) + " line " + std::to_string(line) + "\r\n";
    return bytes.substr(0, size);
}

ino_t inodeOf(const Bytes& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The program's save or update in a process of its own, with the fault shim preloaded.
struct Step {
    const char* name;
    bool save;               // the settings file's save, else the panorama's update
    bool secondName;         // so that it is rewritten in place, with the journal beside it
    bool appendOnly = false; // in a folder that keeps every name: the journal in the home
};

class Setting {
public:
    explicit Setting(const Step& step) : step_(step)
    {
        test::writeBytes(dir_.filePath("new"), neu);
        test::writeBytes(dir_.filePath("again"), again);
        EXPECT_EQ(::mkdir(folder().c_str(), 0755), 0);
        reset();
        if (step.secondName) {
            EXPECT_EQ(::link(file().c_str(), (folder() + "/second").c_str()), 0);
        }
        if (step.appendOnly)
            flag_.emplace(folder(), FS_APPEND_FL);
    }
    // Where a test needs what cannot be had here, why.
    std::string unavailable() const
    {
        if (!step_.appendOnly)
            return {};
        if (::geteuid() != 0)
            return "needs root to make a folder that keeps every name";
        return flag_ && flag_->set() ? "" : "no folder here can be made append-only";
    }
    Bytes folder() const { return dir_.filePath("cache"); }
    Bytes file() const { return folder() + (step_.save ? "/skyvane.ini" : "/fall_day1.bmp"); }
    // The old content back, through every name.
    void reset()
    {
        if (inodeOf(file()) == 0)
            test::writeBytes(file(), old);
        else
            writeOver(old);
    }
    void writeOver(const Bytes& bytes)
    {
        FILE* out = std::fopen(file().c_str(), "r+b");
        ASSERT_TRUE(out);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fflush(out);
        EXPECT_EQ(::ftruncate(::fileno(out), static_cast<off_t>(bytes.size())), 0);
        std::fclose(out);
    }
    // Runs the step; its exit code, -1 when it was killed.
    // content: the file that holds the new content, "new" or "again".
    int run(const std::vector<std::string>& faults, std::string* output = nullptr,
            const char* content = "new")
    {
        std::vector<std::string> command{FILE_STEP, step_.save ? "save" : "update"};
        if (step_.save) {
            command.push_back(file());
            command.push_back(dir_.filePath(content));
        } else {
            command.push_back(dir_.filePath(content));
            command.push_back(file());
        }
        std::vector<std::string> environment{"LD_PRELOAD=" FAULT_SHIM,
                                             "ASAN_OPTIONS=verify_asan_link_order=0"};
        environment.insert(environment.end(), faults.begin(), faults.end());
        test::Child child(command, environment);
        const std::string line = child.readLine(30000);
        if (output)
            *output = line;
        return child.wait();
    }
    // What the folder must hold once a step has ended well.
    Names expected() const
    {
        Names names{step_.save ? "skyvane.ini" : "fall_day1.bmp"};
        if (step_.secondName)
            names.push_back("second");
        std::sort(names.begin(), names.end());
        return names;
    }
    const Bytes old = text("old", 70000);
    const Bytes neu = text("new", 9000);
    const Bytes again = text("again", 30000);

private:
    Step step_;
    test::TempDir dir_;
    std::optional<test::FolderFlag> flag_;
};

const Step steps[] = {
    {"save by rename", true, false},
    {"save in place", true, true},
    {"update by rename", false, false},
    {"update in place", false, true},
    {"save in a folder that keeps every name", true, false, true},
    {"update in a folder that keeps every name", false, false, true},
};

// Each step ended before each of its file-changing system calls in turn (write, truncate,
// flush, rename, link, unlink, kernel copy), and then: the next read finds the old content or
// the new whole; an edit made by hand after the kill is kept; the next copy's step of its own
// is what the file holds at its end, with nothing of the killed one left beside it.
TEST(CrashSweep, AKillAtAnyCallLeavesOldOrNewAndKeepsALaterChange)
{
    enum class Then { Read, Edit, Step };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Setting setting(step);
        if (const std::string why = setting.unavailable(); !why.empty()) {
            std::printf("%s: not tried here: %s\n", step.name, why.c_str());
            continue;
        }
        // Until the step runs to its end: the kernel may take a copy in more calls one time
        // than another, so the number of points is what this run met.
        long points = 0;
        int bad = 0;
        for (long k = 1; k < 10000 && points == 0; ++k) {
            for (const Then then : {Then::Read, Then::Edit, Then::Step}) {
                SCOPED_TRACE("killed before call " + std::to_string(k) +
                             (then == Then::Edit   ? ", then edited by hand"
                              : then == Then::Step ? ", then done again by the next copy"
                                                   : ", then read"));
                setting.reset();
                const int code = setting.run({"SKYVANE_FAULT_KILL=" + std::to_string(k)});
                if (code == 0) {
                    points = k - 1;
                    break;
                }
                ASSERT_EQ(code, -1) << "neither killed nor done";
                const Bytes hand = "edited by hand after the kill\r\n";
                if (then == Then::Edit)
                    setting.writeOver(hand);
                if (then == Then::Step) {
                    ASSERT_EQ(setting.run({}, nullptr, "again"), 0);
                }
                const core::FileResult<Bytes> read = os::posix::readAll(setting.file());
                ASSERT_TRUE(read) << test::describe(read.error());
                const Bytes& now = read.value();
                const bool good = then == Then::Edit   ? now == hand
                                  : then == Then::Step ? now == setting.again
                                                       : now == setting.old || now == setting.neu;
                EXPECT_TRUE(good) << now.size() << " bytes, not what was expected";
                if (then == Then::Step) {
                    EXPECT_EQ(test::filesIn(setting.folder()), setting.expected());
                }
                bad += good ? 0 : 1;
            }
        }
        EXPECT_GT(points, 2) << "the shim saw too few calls";
        std::printf("%s: %ld points, each killed three times (then read, edited, done again), "
                    "%d bad\n",
                    step.name, points, bad);
        // And the next step clears whatever the killed ones left.
        setting.reset();
        ASSERT_EQ(setting.run({}), 0);
        EXPECT_EQ(test::readBytes(setting.file()), setting.neu);
        EXPECT_EQ(test::filesIn(setting.folder()), setting.expected());
    }
}

// System calls made to fail as file systems and disks make them fail, without root: each
// fallback is taken, and each failure that has none leaves the old file whole and nothing
// beside it.
TEST(FaultSeam, EachRefusalTakesItsFallbackOrLeavesTheOldFileWhole)
{
    enum class Way { Rename, InPlace };
    const struct {
        const char* name;
        Step step;
        const char* faults;
        int code;              // the errno value reported, 0 for success
        Way way = Way::Rename; // how a success replaced the file
    } rows[] = {
        {"no unnamed files (exFAT, NTFS, FUSE, NFS): save", steps[0], "tmpfile:95:0", 0},
        {"no unnamed files: update", steps[2], "tmpfile:95:0", 0},
        {"no unnamed files: save in place", steps[1], "tmpfile:95:0", 0, Way::InPlace},
        {"a name on another file system: update", steps[2], "renameat:18:1", 0, Way::InPlace},
        {"a mount point: save", steps[0], "renameat:16:1", 0, Way::InPlace},
        {"room for one copy only: save", steps[0], "write:28:1", 0, Way::InPlace},
        {"a quota for one copy only: update", steps[2], "copy_file_range:122:1", 0, Way::InPlace},
        {"a full disk: save", steps[0], "write:28:0,pwrite:28:0", ENOSPC},
        {"a full disk: update", steps[2], "copy_file_range:28:0,pwrite:28:0", ENOSPC},
        {"a quota: save", steps[0], "write:122:0,pwrite:122:0", EDQUOT},
        {"a quota: update in place", steps[3], "copy_file_range:122:0,pwrite:122:0", EDQUOT},
        {"a flush that fails: save", steps[0], "fdatasync:5:1", EIO},
        {"a flush that fails: update", steps[2], "fdatasync:5:1", EIO},
        {"a rewrite in place that fails half-way is undone", steps[1], "ftruncate:5:1", EIO},
        {"a rewrite in place whose flush fails is undone", steps[1], "fdatasync:5:2", EIO},
        {"a journal that cannot be flushed anywhere: save in place", steps[1], "fdatasync:5:0",
         EIO},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " (" + row.faults + ")");
        Setting setting(row.step);
        const ino_t before = inodeOf(setting.file());
        std::string output;
        const int exit = setting.run({std::string("SKYVANE_FAULT_FAIL=") + row.faults}, &output);
        if (row.code == 0) {
            EXPECT_EQ(exit, 0) << output;
            EXPECT_EQ(test::readBytes(setting.file()), setting.neu);
            EXPECT_EQ(inodeOf(setting.file()) == before, row.way == Way::InPlace)
                << (row.way == Way::InPlace ? "not rewritten in place" : "not renamed over");
        } else {
            EXPECT_EQ(exit, 1);
            int problem = -1, code = 0;
            EXPECT_EQ(std::sscanf(output.c_str(), "%d %d", &problem, &code), 2) << output;
            EXPECT_EQ(code, row.code) << output;
            EXPECT_TRUE(test::readBytes(setting.file()) == setting.old) << "the old file changed";
        }
        EXPECT_EQ(test::filesIn(setting.folder()), setting.expected());
    }
}

} // namespace
