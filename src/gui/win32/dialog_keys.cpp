#include "gui/win32/dialog_keys.h"

namespace skyvane::gui::win32 {

namespace {

bool isPushButton(HWND control)
{
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    if (lstrcmpiW(className, L"Button") != 0)
        return false;
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Whether the control takes typed characters itself (a text box, the list's search by letter).
bool takesCharacters(HWND control)
{
    const LRESULT code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) != 0;
}

} // namespace

void registerDialogClass(const wchar_t* name, WNDPROC procedure, HICON icon)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = icon;
    windowClass.hIconSm = icon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

bool dialogKey(MSG& msg)
{
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !msg.hwnd)
        return false;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    wchar_t className[64] = {};
    GetClassNameW(root, className, 64);
    if (wcsncmp(className, L"Skyvane", 7) != 0)
        return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && isPushButton(msg.hwnd)) {
        SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    if (msg.message == WM_KEYUP && msg.wParam == VK_RETURN && isPushButton(msg.hwnd))
        return true;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 &&
        SendMessageW(root, turnPage, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0))
        return true;
    // The dialog manager takes a plain letter typed on a control that wants none (a button) for
    // an access key, and clicks that button: a "c" meant for a text box would end the settings
    // window without its question. The windows promise Alt with the letter alone, which comes
    // as WM_SYSCHAR; a plain one goes to the control, which ignores it.
    if (msg.message == WM_CHAR && !takesCharacters(msg.hwnd)) {
        DispatchMessageW(&msg);
        return true;
    }
    return IsDialogMessageW(root, &msg) != FALSE;
}

void runModal(HWND owner, HWND window, HWND focus)
{
    EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(focus);
    MSG msg;
    while (IsWindow(window)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        if (!dialogKey(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    EnableWindow(owner, TRUE);
    if (IsWindowVisible(owner))
        SetActiveWindow(owner);
}

void closeModal(HWND window)
{
    // The owner takes input again before the modal window goes, so that Windows gives it the
    // activation and not another program's window.
    if (HWND owner = GetWindow(window, GW_OWNER))
        EnableWindow(owner, TRUE);
    DestroyWindow(window);
}

int runMessages()
{
    MSG msg;
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        if (got < 0)
            return 1;
        if (!dialogKey(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

} // namespace skyvane::gui::win32
