/*
 * Checks that the name made from a program folder is the same for several spellings of that
 * folder, and that a mutex taken under it is seen from other processes. Names are compared within
 * this process; for the mutex a separate probe is started, whose exit code carries the answer.
 * Order matters there: the probes that expect a free mutex run before this process takes it.
 */
#include "os/win32/instance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <windows.h>

using namespace skyvane::os::win32;

namespace {

std::filesystem::path scratch(const wchar_t* leaf)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const auto folder = std::filesystem::path(base) /
                        (L"skyvane-instance-" + std::to_wstring(GetCurrentProcessId())) / leaf;
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs the probe, another process, for folder: 1 when a living copy holds its mutex.
DWORD probe(const std::wstring& folder)
{
    // Quotes keep a path with spaces one argument, and the string is not const because
    // CreateProcessW may write into its command line.
    std::wstring command = L"\"" PROBE L"\" \"" + folder + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 99;
    WaitForSingleObject(process.hProcess, 30000);
    // The probe returns 0, 1 or 2 itself, so 98 and 99 cannot pass for its answer; one still
    // running after the 30 seconds reads as STILL_ACTIVE, 259.
    DWORD code = 98;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

TEST(InstanceMutex, OneNamePerFolderWhateverItsSpelling)
{
    const auto folder = scratch(L"Program");
    const auto other = scratch(L"Other");
    const std::wstring name = instanceMutexName(folder.wstring());
    EXPECT_EQ(name.rfind(L"Local\\skyvane-", 0), 0u) << "in the session's own namespace";
    std::wstring upper = folder.wstring();
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    EXPECT_EQ(instanceMutexName(upper), name);
    EXPECT_EQ(instanceMutexName((folder / L".." / L"Program").wstring()), name);
    std::wstring slashes = folder.wstring();
    std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
    EXPECT_EQ(instanceMutexName(slashes), name);
    EXPECT_NE(instanceMutexName(other.wstring()), name);
}

// The mark lives as long as the process that took it, and no longer.
TEST(InstanceMutex, AnotherProcessSeesALivingCopyOfItsFolderOnly)
{
    const auto folder = scratch(L"Held");
    const auto other = scratch(L"Free");
    EXPECT_EQ(probe(folder.wstring()), 0u) << "nobody holds a fresh folder's mutex";
    EXPECT_EQ(probe(folder.wstring()), 0u) << "the mutex of a probe that ended is gone";

    // False means that nobody held it before; from here on this process does.
    EXPECT_FALSE(takeInstanceMutex(instanceMutexName(folder.wstring())));
    EXPECT_EQ(probe(folder.wstring()), 1u);
    EXPECT_EQ(probe(folder.wstring() + L"\\."), 1u);
    EXPECT_EQ(probe(other.wstring()), 0u);
}

} // namespace
