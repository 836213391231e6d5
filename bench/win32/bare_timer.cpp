// The yardstick for the Windows background copy: a bare Win32 program with one hidden
// top-level window and one timer that does nothing, at the tick of the build it is compared
// with.
#include <windows.h>

#ifndef BARE_TICK_MS
#define BARE_TICK_MS 60000
#endif

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"BareTimer";
    RegisterClassW(&windowClass);
    HWND hidden = CreateWindowExW(0, L"BareTimer", L"Bare timer", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                  100, nullptr, nullptr, instance, nullptr);
    SetTimer(hidden, 1, BARE_TICK_MS, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
