// What a crash leaves of a save, at each point a crash can come: the probe saves and ends itself
// just before its K-th change to a file, for every K, and this process then reads the file as
// the next copy of the program would.
#include "folder.h"
#include "os/win32/files.h"
#include "os/win32/text.h"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <set>
#include <string>

#include <windows.h>

using namespace skyvane;
using skyvane::test::Folder;
using skyvane::test::get;
using skyvane::test::put;

namespace {

constexpr DWORD killed = 86;

// Lines of a settings file, as many as make size bytes.
core::Bytes entries(const char* word, std::size_t size)
{
    core::Bytes text;
    for (int i = 0; text.size() < size; ++i)
        text += "C:\\panoramas\\" + std::string(word) + "_" + std::to_string(i) + ".bmp\r\n";
    text.resize(size);
    return text;
}

// Starts the probe over target with the content of contentFile, to end itself before the K-th
// change (never for 0); its process, or nothing.
HANDLE startSave(const Folder& folder, const std::wstring& target, const std::wstring& contentFile,
                 long long k, const std::wstring& traceFile)
{
    std::wstring command = L"\"" FILE_PROBE L"\" save \"" + folder.wide(target) + L"\" \"" +
                           folder.wide(contentFile) + L"\" " + std::to_wstring(k) + L" \"" +
                           folder.wide(traceFile) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// How the probe ended.
DWORD exitOf(HANDLE process)
{
    if (!process)
        return 99;
    WaitForSingleObject(process, 60000);
    DWORD code = 98;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

// Runs the probe over target with content, ended before the K-th change (never for 0). The
// trace of a probe that lived is its changes, a letter each.
DWORD save(const Folder& folder, const std::wstring& target, const core::Bytes& content,
           long long k, std::string* trace = nullptr)
{
    put(folder.wide(L"content.bin"), content);
    const DWORD code = exitOf(startSave(folder, target, L"content.bin", k, L"trace.txt"));
    DeleteFileW(folder.wide(L"content.bin").c_str());
    if (trace)
        *trace = code == 0 ? get(folder.wide(L"trace.txt")) : "";
    DeleteFileW(folder.wide(L"trace.txt").c_str());
    return code;
}

// The journals left in the folder.
std::set<std::wstring> journals(const Folder& folder)
{
    std::set<std::wstring> found;
    for (const std::wstring& name : folder.names())
        if (name.ends_with(L".journal"))
            found.insert(name);
    return found;
}

struct SweepCase {
    const char* name;
    std::size_t oldSize;
    std::size_t newSize;
    bool secondName; // a hard link, which keeps the file from being swapped
};

void PrintTo(const SweepCase& c, std::ostream* os)
{
    *os << c.name;
}

class CrashSweep : public ::testing::TestWithParam<SweepCase> {};

// Killed at each of its changes in turn, a save leaves the old file or the new one whole to the
// next read, through either name, and no journal after it; a hand edit made after the crash is
// what the next read finds.
TEST_P(CrashSweep, LeavesTheOldOrTheNewFileWholeAndKeepsAHandEdit)
{
    const SweepCase& c = GetParam();
    const core::Bytes before = entries("old", c.oldSize);
    const core::Bytes after = entries("new", c.newSize);
    const core::Bytes handEdit = "C:\\panoramas\\typed_by_hand.bmp\r\n";
    Folder folder;
    const auto prepare = [&] {
        DeleteFileW(folder.wide(L"second.ini").c_str());
        put(folder.wide(L"skyvane.ini"), before);
        if (c.secondName) {
            ASSERT_TRUE(CreateHardLinkW(folder.wide(L"second.ini").c_str(),
                                        folder.wide(L"skyvane.ini").c_str(), nullptr));
        }
    };

    prepare();
    std::string trace;
    ASSERT_EQ(save(folder, L"skyvane.ini", after, 0, &trace), 0u);
    ASSERT_EQ(get(folder.wide(L"skyvane.ini")), after);
    const long long points = std::ssize(trace);
    ASSERT_GT(points, 3);

    int old = 0, young = 0;
    for (long long k = 1; k <= points; ++k) {
        SCOPED_TRACE("killed before change " + std::to_string(k) + " of " + trace);
        for (const bool edited : {false, true}) {
            SCOPED_TRACE(edited ? "edited by hand after the crash" : "read after the crash");
            prepare();
            ASSERT_EQ(save(folder, L"skyvane.ini", after, k), killed);
            if (edited)
                put(folder.wide(L"skyvane.ini"), handEdit);
            const core::Bytes seen = get(folder.wide(L"skyvane.ini"));
            if (edited) {
                EXPECT_EQ(seen, handEdit);
            } else {
                EXPECT_TRUE(seen == before || seen == after)
                    << seen.size() << " bytes, neither the old file nor the new";
                (seen == before ? old : young) += 1;
            }
            if (c.secondName) {
                EXPECT_EQ(get(folder.wide(L"second.ini")), seen) << "the second name differs";
            }
            EXPECT_TRUE(journals(folder).empty());
        }
    }
    std::cout << c.name << ": " << points << " crash points, " << old << " old, " << young
              << " new\n";
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashSweep,
                         ::testing::Values(SweepCase{"in_place_growing", 70000, 150000, true},
                                           SweepCase{"in_place_shrinking", 150000, 70000, true},
                                           SweepCase{"in_place_same_size", 100000, 100000, true},
                                           SweepCase{"swapped_in", 70000, 150000, false}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                             return std::string(info.param.name);
                         });

// A kill cannot show what a power cut does: the data written before it is all there. What
// the disk is told and when can be: the new file is flushed before it takes the old one's
// place, and again in its place, since ReplaceFileW writes nothing through; in place, the
// journal is flushed and named before the first byte of the file changes, and the file is
// flushed after it grows, after it is written and after it is cut.
TEST(Flushes, ComeBeforeEachStepThatCountsOnThem)
{
    Folder folder;
    put(folder.wide(L"skyvane.ini"), entries("old", 1000));
    std::string trace;
    ASSERT_EQ(save(folder, L"skyvane.ini", entries("new", 2000), 0, &trace), 0u);
    // create, room taken and given back, written, flushed, swapped, flushed
    EXPECT_TRUE(std::regex_match(trace, std::regex("cssw+frf"))) << trace;

    ASSERT_TRUE(CreateHardLinkW(folder.wide(L"second.ini").c_str(),
                                folder.wide(L"skyvane.ini").c_str(), nullptr));
    // the journal created, written, flushed, named; the file grown, flushed, written, flushed;
    // the journal removed
    ASSERT_EQ(save(folder, L"skyvane.ini", entries("new", 3000), 0, &trace), 0u);
    EXPECT_TRUE(std::regex_match(trace, std::regex("cw+frsfw+fd"))) << trace;
    // ... and cut, after it is written and flushed, and flushed again
    ASSERT_EQ(save(folder, L"skyvane.ini", entries("new", 100), 0, &trace), 0u);
    EXPECT_TRUE(std::regex_match(trace, std::regex("cw+frw+fsfd"))) << trace;
}

// Two saves in place at once take turns on the file's lock: the file is then one of them
// whole, and a save that found the other one writing says so rather than write between its
// writes.
TEST(InterruptedRewrite, TwoSavesAtOnceLeaveOneOfThemWhole)
{
    Folder folder;
    const core::Bytes first = entries("first", 400000);
    const core::Bytes second = entries("second", 300000);
    put(folder.wide(L"first.bin"), first);
    put(folder.wide(L"second.bin"), second);
    put(folder.wide(L"skyvane.ini"), entries("old", 350000));
    ASSERT_TRUE(CreateHardLinkW(folder.wide(L"second.ini").c_str(),
                                folder.wide(L"skyvane.ini").c_str(), nullptr));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const HANDLE one = startSave(folder, L"skyvane.ini", L"first.bin", 0, L"trace1.txt");
        const HANDLE other = startSave(folder, L"skyvane.ini", L"second.bin", 0, L"trace2.txt");
        const DWORD oneEnded = exitOf(one);
        const DWORD otherEnded = exitOf(other);
        // 0, or 1 where the probe reports an error (which is then the other's lock).
        EXPECT_LE(oneEnded, 1u);
        EXPECT_LE(otherEnded, 1u);
        EXPECT_TRUE(oneEnded == 0 || otherEnded == 0) << "neither save was made";
        const core::Bytes seen = get(folder.wide(L"skyvane.ini"));
        EXPECT_TRUE(seen == first || seen == second) << seen.size() << " bytes of neither";
        EXPECT_TRUE(journals(folder).empty());
    }
}

// A read while a save in place is under way waits for it, rather than take half of it.
TEST(InterruptedRewrite, AReadDuringASaveInPlaceFindsTheOldOrTheNewFileWhole)
{
    Folder folder;
    const core::Bytes shorter = entries("short", 2500000);
    const core::Bytes longer = entries("long", 3000000);
    put(folder.wide(L"short.bin"), shorter);
    put(folder.wide(L"long.bin"), longer);
    put(folder.wide(L"skyvane.ini"), shorter);
    ASSERT_TRUE(CreateHardLinkW(folder.wide(L"second.ini").c_str(),
                                folder.wide(L"skyvane.ini").c_str(), nullptr));
    for (int round = 0; round < 3; ++round) {
        const bool growing = round % 2 == 0;
        SCOPED_TRACE(growing ? "growing" : "shrinking");
        const core::Bytes& before = growing ? shorter : longer;
        const core::Bytes& after = growing ? longer : shorter;
        const HANDLE saving = startSave(folder, L"skyvane.ini",
                                        growing ? L"long.bin" : L"short.bin", 0, L"trace.txt");
        ASSERT_TRUE(saving);
        int reads = 0, mixed = 0;
        while (WaitForSingleObject(saving, 0) == WAIT_TIMEOUT) {
            const core::Bytes seen = get(folder.wide(L"second.ini"));
            ++reads;
            if (seen != before && seen != after)
                ++mixed;
        }
        EXPECT_EQ(exitOf(saving), 0u);
        EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
        EXPECT_EQ(get(folder.wide(L"skyvane.ini")), after);
    }
}

// A power cut may leave each block of a rewrite in place old or new, in any mix, whatever order
// it was written in. The journal is taken from a save killed just after it was in place, and
// the file is then set to each state by hand: a mix of old and new blocks at the length the
// rewrite works at is finished, and so is nothing else.
TEST(InterruptedRewrite, FinishesEveryMixOfOldAndNewBlocksAndTouchesNothingElse)
{
    const std::int64_t block = 512;
    for (const bool growing : {true, false}) {
        SCOPED_TRACE(growing ? "growing" : "shrinking");
        const core::Bytes before = entries("old", growing ? 1300 : 2300);
        const core::Bytes after = entries("new", growing ? 2300 : 1300);
        const std::size_t longest = std::max(before.size(), after.size());
        Folder folder;
        put(folder.wide(L"skyvane.ini"), before);
        ASSERT_TRUE(CreateHardLinkW(folder.wide(L"second.ini").c_str(),
                                    folder.wide(L"skyvane.ini").c_str(), nullptr));
        std::string trace;
        {
            Folder scratch;
            put(scratch.wide(L"skyvane.ini"), before);
            ASSERT_TRUE(CreateHardLinkW(scratch.wide(L"second.ini").c_str(),
                                        scratch.wide(L"skyvane.ini").c_str(), nullptr));
            ASSERT_EQ(save(scratch, L"skyvane.ini", after, 0, &trace), 0u);
        }
        // Ended just after the journal took its name.
        const long long named = static_cast<long long>(trace.find('r')) + 2;
        ASSERT_EQ(save(folder, L"skyvane.ini", after, named), killed);
        const std::set<std::wstring> left = journals(folder);
        ASSERT_EQ(left.size(), 1u);
        const std::wstring journalName = folder.wide(*left.begin());
        const core::Bytes journal = get(journalName);
        ASSERT_EQ(get(folder.wide(L"second.ini")), before) << "the file changed before its journal";

        // Each block as the old file has it (zeros past its end) or the new one does.
        const auto padded = [&](core::Bytes text) {
            text.resize(longest, '\0');
            return text;
        };
        const core::Bytes oldImage = padded(before);
        const core::Bytes newImage = padded(after);
        const auto mix = [&](unsigned newBlocks) {
            core::Bytes state = oldImage;
            for (std::size_t b = 0; b * block < longest; ++b)
                if (newBlocks & (1u << b))
                    state.replace(b * block, block, newImage.substr(b * block, block));
            return state;
        };
        const auto check = [&](const std::string& what, const core::Bytes& state,
                               const core::Bytes& expected) {
            SCOPED_TRACE(what);
            put(folder.wide(L"skyvane.ini"), state);
            put(journalName, journal);
            EXPECT_EQ(get(folder.wide(L"second.ini")), expected);
            EXPECT_EQ(get(folder.wide(L"skyvane.ini")), expected);
            EXPECT_TRUE(journals(folder).empty());
        };

        const unsigned blocks = static_cast<unsigned>((longest + block - 1) / block);
        for (unsigned newBlocks = 0; newBlocks < (1u << blocks); ++newBlocks) {
            if (growing || newBlocks != 0) // shrinking, no new block yet is the old file
                check("new blocks " + std::to_string(newBlocks), mix(newBlocks), after);
        }
        check("untouched", before, before);
        check("finished", after, after);

        // What the rewrite never leaves: a length of neither, a block of neither, a block new
        // at a length the rewrite only reaches once every block is written.
        const core::Bytes odd = before.substr(0, before.size() - 7);
        check("a length of neither", odd, odd);
        core::Bytes typed = mix(1);
        typed.replace(block + 3, 5, "typed");
        check("a block of neither", typed, typed);
        if (growing) {
            core::Bytes early = before;
            early.replace(0, block, after.substr(0, block));
            check("a new block at the old length", early, early);
        } else {
            core::Bytes late = after;
            late.replace(block, block, before.substr(block, block));
            check("an old block at the new length", late, late);
        }
    }
}

} // namespace
