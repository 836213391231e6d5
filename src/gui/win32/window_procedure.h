#pragma once

#include <optional>

#include <windows.h>

namespace skyvane::gui::win32 {

// Labels are drawn as text alone, over what lies beneath them, as the windows were drawn for: a
// label may lie in part over another ("Note:" beside the paragraph that leaves room for it) or
// reach under a text box, and painting its whole place would hide the other. The window beneath
// paints the background. nullopt for a control that is no label.
std::optional<LRESULT> labelColours(WPARAM dc, LPARAM control);

// The window procedure of every window class of the program. The object that makes a window
// passes itself to CreateWindowExW; from then on its handle() sees each message first, and what
// it leaves (nullopt) goes to the dialog manager. Window must have
//   void adopt(HWND)                                  the window it made, at its first message
//   std::optional<LRESULT> handle(UINT, WPARAM, LPARAM)
template <typename Window>
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->adopt(window);
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The window's last message: the object may go before any message of another window.
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (self)
        if (const std::optional<LRESULT> handled = self->handle(message, wParam, lParam))
            return *handled;
    if (message == WM_CTLCOLORSTATIC)
        if (const std::optional<LRESULT> label = labelColours(wParam, lParam))
            return *label;
    return DefDlgProcW(window, message, wParam, lParam);
}

} // namespace skyvane::gui::win32
