#include "gui/win32/message_box.h"

namespace skyvane::gui::win32 {

namespace {

// The message box being opened on this thread. Windows shows a message box, as any dialog, with
// an activation that makes its thread the foreground one; under Wine that always succeeds, and
// what the user types into another program goes to the box, or nowhere, from then on. So while
// the box is being made and shown, it is shown without activation and every activation that does
// not come from a click is refused; once its own message loop runs, the user may switch to it as
// to any window.
struct Opening {
    HWND box = nullptr;
    bool refusing = true;
};
Opening* opening = nullptr;

constexpr wchar_t boxProcedureProperty[] = L"skyvane.boxProcedure";

LRESULT CALLBACK boxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto original = reinterpret_cast<WNDPROC>(GetPropW(window, boxProcedureProperty));
    if (message == WM_WINDOWPOSCHANGING && opening && opening->refusing && opening->box == window)
        reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOACTIVATE;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropW(window, boxProcedureProperty);
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

LRESULT CALLBACK opened(int code, WPARAM wParam, LPARAM lParam)
{
    if (opening && opening->refusing) {
        if (code == HCBT_CREATEWND && !opening->box &&
            !(reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs->style & WS_CHILD)) {
            HWND box = reinterpret_cast<HWND>(wParam);
            opening->box = box;
            SetPropW(box, boxProcedureProperty,
                     reinterpret_cast<HANDLE>(GetWindowLongPtrW(box, GWLP_WNDPROC)));
            SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(boxProcedure));
        }
        if (code == HCBT_ACTIVATE && !reinterpret_cast<const CBTACTIVATESTRUCT*>(lParam)->fMouse)
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK loopRunning(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == MSGF_DIALOGBOX && opening)
        opening->refusing = false;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

int standAloneMessageBox(const wchar_t* prompt, const wchar_t* title, UINT type)
{
    Opening open;
    Opening* outer = opening;
    opening = &open;
    const DWORD thread = GetCurrentThreadId();
    HHOOK created = SetWindowsHookExW(WH_CBT, opened, nullptr, thread);
    HHOOK loop = SetWindowsHookExW(WH_MSGFILTER, loopRunning, nullptr, thread);
    const int answer = MessageBoxW(nullptr, prompt, title, type | MB_TASKMODAL);
    if (created)
        UnhookWindowsHookEx(created);
    if (loop)
        UnhookWindowsHookEx(loop);
    opening = outer;
    return answer;
}

} // namespace skyvane::gui::win32
