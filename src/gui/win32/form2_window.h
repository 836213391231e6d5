#pragma once

#include "gui/win32/dialog_window.h"

namespace skyvane::gui::win32 {

// The About window: a fixed dialog with centred labels, owned by the settings window, so it has
// no taskbar entry.
class Form2Window final : public DialogWindow {
public:
    explicit Form2Window(HWND owner);
    static void registerClass();

private:
    std::optional<LRESULT> more(UINT, WPARAM, LPARAM) override { return std::nullopt; }
};

} // namespace skyvane::gui::win32
