// Another program to type into while skyvane.exe does something: a window titled "Typing pad"
// in the screen's top left corner, one text box filling it. inspect reads what it holds.
#include <windows.h>

namespace {

HWND box = nullptr;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
        SetFocus(box);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = L"TypingPad";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"TypingPad", L"Typing pad", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                  200, nullptr, nullptr, instance, nullptr);
    RECT inner;
    GetClientRect(window, &inner);
    box = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0,
                          0, inner.right, inner.bottom, window, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    SetFocus(box);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
