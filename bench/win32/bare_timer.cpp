// The yardstick for the Windows background copy: what any program with one hidden top-level
// window and one timer costs under the same Windows (or Wine). It does nothing when the timer
// fires, so the copy's figures above it are what Skyvane itself holds.
//   bare_timer.exe [TICK-MILLISECONDS]   (one minute unless told)
#include <cwchar>

#include <windows.h>

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int)
{
    // A clock-speeding test build ticks faster; the yardstick is then woken as often.
    UINT tick = 60000;
    if (arguments && *arguments) {
        const unsigned long asked = std::wcstoul(arguments, nullptr, 10);
        if (asked > 0)
            tick = static_cast<UINT>(asked);
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"BareTimer";
    RegisterClassW(&windowClass);
    // Top-level rather than message-only, as the background copy's window is: only a top-level
    // window hears of the end of the session.
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Bare timer", WS_OVERLAPPED, 0, 0,
                                  100, 100, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    SetTimer(window, 1, tick, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
