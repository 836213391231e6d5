#include "gui/win32/dialog_window.h"

#include "gui/win32/dialog_keys.h"
#include "gui/win32/window_procedure.h"
#include "os/win32/text.h"

namespace skyvane::gui::win32 {

namespace {

// The button that closes Help and About, and the tabs of Help.
int idOf(std::string_view name)
{
    return name == "Command1" ? 101 : name == "SSTab1" ? 102 : -1;
}

} // namespace

void registerDialogWindowClass(const wchar_t* className, HICON icon)
{
    registerDialogClass(className, windowProcedure<DialogWindow>, icon);
}

DialogWindow::DialogWindow(const core::forms::Window& form, HWND owner)
    : form_(form), owner_(owner), dpi_(dpiOf(owner))
{
}

void DialogWindow::open(const wchar_t* className, DWORD style, DWORD exStyle)
{
    const core::forms::Window& form = form_;
    HWND owner = owner_;
    const SIZE size = outerSize(form.at.width, form.at.height, style, exStyle, dpi_);
    core::forms::Placement placement;
    placement.dpi = static_cast<int>(dpi_);
    placement.frameWidth = size.cx;
    placement.frameHeight = size.cy;
    RECT ownerAt{};
    placement.ownerShown = owner && IsWindowVisible(owner) && GetWindowRect(owner, &ownerAt);
    placement.ownerAt = {ownerAt.left, ownerAt.top};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const POINT origin{0, 0};
    if (GetMonitorInfoW(placement.ownerShown ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                                             : MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY),
                        &monitor)) {
        const RECT& work = monitor.rcWork;
        placement.workArea = {work.left, work.top, work.right - work.left, work.bottom - work.top};
    }
    const core::forms::Point at = core::forms::placeBeside(form, core::forms::form1(), placement);
    window_ =
        CreateWindowExW(exStyle, className, os::win32::widen(form.caption).c_str(), style, at.x,
                        at.y, size.cx, size.cy, owner, nullptr, GetModuleHandleW(nullptr), this);
    controls_ = std::make_unique<FormLayout>(form, window_, idOf);
    controls_->apply(dpi_);
}

DialogWindow::~DialogWindow()
{
    if (IsWindow(window_))
        DestroyWindow(window_);
}

void DialogWindow::runModal()
{
    win32::runModal(owner_, window_, controls_->control(form_.focus));
}

std::optional<LRESULT> DialogWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // "&Thanks", "&OK", and Escape and Return, which the dialog manager sends as these.
        if (LOWORD(wParam) == idOf("Command1") || LOWORD(wParam) == IDCANCEL ||
            LOWORD(wParam) == IDOK)
            closeModal(window_);
        return 0;
    case WM_CLOSE:
        closeModal(window_);
        return 0;
    case WM_DPICHANGED: {
        if (!controls_)
            break;
        dpi_ = HIWORD(wParam);
        controls_->apply(dpi_);
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        break;
    }
    if (!controls_)
        return std::nullopt;
    return more(message, wParam, lParam);
}

} // namespace skyvane::gui::win32
