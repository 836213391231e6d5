/*
 * Opens a sizable tabbed window from form3's description and keeps its pages and button in step
 * with clicks, keys and resizing. Messages reach it through more, which turns pages with showTab
 * and hands each new inner size to fit. registerClass must run before the first window is made.
 */
#include "gui/win32/form3_window.h"

#include "gui/win32/dialog_keys.h"

#include <algorithm>

#include <commctrl.h>

namespace skyvane::gui::win32 {

namespace {

constexpr wchar_t className[] = L"SkyvaneForm3";
constexpr DWORD style =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD exStyle = WS_EX_CONTROLPARENT;

const core::forms::Window& form()
{
    return core::forms::form3();
}

} // namespace

void Form3Window::registerClass(HICON icon)
{
    registerDialogWindowClass(className, icon);
}

Form3Window::Form3Window(HWND owner) : DialogWindow(form(), owner)
{
    open(className, style, exStyle);
    // Comes after open, since showPage works on controls that must already exist.
    showTab(0);
}

void Form3Window::showTab(int tab)
{
    controls().showPage("SSTab1", tab);
}

std::optional<LRESULT> Form3Window::more(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE)
            showTab(static_cast<int>(SendMessageW(control("SSTab1"), TCM_GETCURSEL, 0, 0)));
        return 0;
    case turnPage: {
        // Ctrl+Tab and Ctrl+Shift+Tab, from anywhere in the window, as in a property sheet.
        const auto tabs = static_cast<int>(SendMessageW(control("SSTab1"), TCM_GETITEMCOUNT, 0, 0));
        const auto shown = static_cast<int>(SendMessageW(control("SSTab1"), TCM_GETCURSEL, 0, 0));
        // Going back is a step of tabs - 1 forward: with three tabs, back from 0 gives (0 + 2) % 3
        // = 2. The max keeps the divisor from being zero when the tab control reports no tabs.
        showTab((shown + (wParam ? tabs - 1 : 1)) % std::max(tabs, 1));
        return TRUE;
    }
    case WM_GETMINMAXINFO: {
        const SIZE least = outerSize(form().at.width, form().at.height, style, exStyle, dpi());
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {least.cx, least.cy};
        return 0;
    }
    case WM_SIZE:
        fit(LOWORD(lParam), HIWORD(lParam));
        return 0;
    default:
        return std::nullopt;
    }
}

void Form3Window::fit(int innerWidth, int innerHeight)
{
    // A minimised window reports an inner width of 0; its controls stay as they were.
    if (innerWidth == 0)
        return;
    const UINT at = dpi();
    // Both sums start from the drawn size, not the current one, so repeated resizing adds up no
    // rounding.
    const int extraX = std::max(0, innerWidth - pixels(form().at.width, at));
    const int extraY = std::max(0, innerHeight - pixels(form().at.height, at));
    const core::forms::Rect& tabs = form().control("SSTab1")->at;
    const core::forms::Rect& thanks = form().control("Command1")->at;
    SetWindowPos(control("SSTab1"), nullptr, 0, 0, pixels(tabs.width, at) + extraX,
                 pixels(tabs.height, at) + extraY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(control("Command1"), nullptr, pixels(thanks.left, at) + extraX,
                 pixels(thanks.top, at) + extraY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window(), nullptr, TRUE);
}

} // namespace skyvane::gui::win32
