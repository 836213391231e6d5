#pragma once

#include "gui/win32/dialog_window.h"

namespace skyvane::gui::win32 {

// The Help window: a sizable window whose tabs take whatever it gains, with "&Thanks" in its
// bottom right corner; it is never made smaller than drawn, and it opens on its first tab.
class Form3Window final : public DialogWindow {
public:
    explicit Form3Window(HWND owner);
    static void registerClass(HICON icon);

    // Shows one tab, as a click on it does.
    void showTab(int tab);

private:
    std::optional<LRESULT> more(UINT message, WPARAM wParam, LPARAM lParam) override;
    // What the window has beyond its drawn size goes to the tabs.
    void fit(int innerWidth, int innerHeight);
};

} // namespace skyvane::gui::win32
