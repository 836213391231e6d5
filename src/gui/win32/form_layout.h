#pragma once

#include "core/forms.h"
#include "gui/win32/layout.h"

#include <string_view>
#include <vector>

#include <windows.h>

namespace skyvane::gui::win32 {

// The controls of a window, made from the core's description of it as children of the window
// (frames and pages of tabs are drawn beneath the controls they hold, not their parents): each
// with its class and styles for its kind, its caption, its place, size and font at the
// window's dpi, and its id. The dialog manager's Tab key follows the order the controls were
// made in, which is the described one.
class FormLayout {
public:
    // The id a control is given by its name; -1 for one that takes no commands.
    using IdOf = int (*)(std::string_view name);

    FormLayout(const core::forms::Window& form, HWND window, IdOf idOf);

    const core::forms::Window& form() const { return form_; }
    HWND control(std::string_view name) const;
    // Every control at its place and in its font at dpi.
    void apply(UINT dpi) { layout_.apply(dpi); }
    // Shows the controls drawn on one tab of a tab control and hides those of the others.
    void showPage(std::string_view tabs, int page);

private:
    struct Made {
        const core::forms::Control* control;
        HWND window;
    };
    HWND make(const core::forms::Control& control, IdOf idOf);
    // Where a control lies from the window's inner area, through the containers that hold it.
    core::forms::Rect inWindow(const core::forms::Control& control) const;
    // The tab and page that show a control, through the containers that hold it; page -1: none.
    std::pair<std::string_view, int> pageOf(const core::forms::Control& control) const;

    const core::forms::Window& form_;
    HWND window_;
    Layout layout_;
    std::vector<Made> made_;
};

// A described font in the terms of Windows' font mapper.
DrawnFont drawnFont(const core::forms::Font& font);

} // namespace skyvane::gui::win32
