#include "core/command_line.h"
#include "core/form1.h"
#include "core/texts.h"
#include "gui/win32/dialog_keys.h"
#include "gui/win32/form1_window.h"
#include "gui/win32/form2_window.h"
#include "gui/win32/form3_window.h"
#include "os/win32/text.h"
#include "os/win32/win32_system.h"

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#ifndef SKYVANE_TICK_MS
#define SKYVANE_TICK_MS 60000 // Timer1: one tick a minute
#endif

namespace {

// The Start menu's shortcut runs the program with this argument: the user asks for the settings
// window, whether or not a background copy runs. Without it (the Startup folder, a double click
// on skyvane.exe) the roles are as they always were.
constexpr wchar_t settingsArgument[] = L"/settings";

// The words of the command line, split at blanks.
std::vector<std::wstring> argumentWords(const wchar_t* line)
{
    std::vector<std::wstring> words;
    for (const wchar_t* at = line; at && *at;) {
        while (*at == L' ' || *at == L'\t')
            ++at;
        const wchar_t* end = at;
        while (*end && *end != L' ' && *end != L'\t')
            ++end;
        if (end != at)
            words.emplace_back(at, end);
        at = end;
    }
    return words;
}

// Switches are Windows' own kind: any case.
bool hasArgument(const std::vector<std::wstring>& words, const wchar_t* word)
{
    const int length = static_cast<int>(std::wcslen(word));
    for (const std::wstring& given : words)
        if (CompareStringOrdinal(given.c_str(), static_cast<int>(given.size()), word, length,
                                 TRUE) == CSTR_EQUAL)
            return true;
    return false;
}

// The copy that a settings copy starts where no background copy runs, settings windows or not:
// it rotates unless a background copy does already, and never shows a window.
constexpr wchar_t backgroundArgument[] = L"/background";

// Starts this program again, with the argument (or none). Without one, this copy holds the
// folder's mark already, so the new one finds a copy running and opens the settings window; it
// may take the foreground, which the user's click on the Start menu gave this copy.
void startCopy(const wchar_t* argument)
{
    std::vector<wchar_t> path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return;
    std::wstring command = L"\"" + std::wstring(path.data(), length) + L"\"";
    if (*argument)
        command += L" " + std::wstring(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.data(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return;
    if (!*argument)
        AllowSetForegroundWindow(process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int)
{
    using namespace skyvane;
    // Help is asked for from a console or the Run box, where nothing else would answer: the
    // usage, and no copy started or found.
    const std::vector<std::wstring> words = argumentWords(arguments);
    // A word the code page cannot hold is no switch of ours.
    std::vector<core::Bytes> narrow;
    for (const std::wstring& word : words)
        narrow.push_back(os::win32::narrowLossy(word));
    if (core::commandLine::asksForHelpOnWindows({narrow.begin(), narrow.end()})) {
        MessageBoxW(nullptr, os::win32::widen(core::commandLine::windowsUsage()).c_str(),
                    os::win32::widen(core::Bytes(core::texts::aboutTitle)).c_str(),
                    MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    HICON icon = LoadIconW(instance, L"SKYVANE");

    gui::win32::Form2Window::registerClass();
    gui::win32::Form3Window::registerClass(icon);
    os::win32::Win32System system;
    if (hasArgument(words, backgroundArgument)) {
        if (!system.takeBackgroundRole())
            return 0;
    } else if (hasArgument(words, settingsArgument)) {
        // With no copy of this folder running, this copy becomes the background one, as the
        // first copy always does, and a second copy shows the settings. With only settings
        // windows left, nothing rotates: a copy of its own takes that on.
        if (!system.previousInstance())
            startCopy(L"");
        else if (!system.backgroundRuns())
            startCopy(backgroundArgument);
    }
    gui::win32::Form1Window window(icon, SKYVANE_TICK_MS);
    core::Form1 form(window, system);
    window.attach(form);
    form.load();
    return gui::win32::runMessages();
}
