#pragma once

#include "core/forms.h"
#include "gui/win32/form_layout.h"

#include <memory>
#include <optional>

#include <windows.h>

namespace skyvane::gui::win32 {

// What Help and About share: a window of the settings window, made afresh each time it is
// shown, laid out from its description at the settings window's dpi, opened beside the
// settings window on its monitor and shown modally; it goes when it is closed.
class DialogWindow {
public:
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;
    virtual ~DialogWindow();

    HWND window() const { return window_; }
    HWND control(std::string_view name) const { return controls_->control(name); }
    // Shows the window and runs the program's messages until it is closed.
    void runModal();

    // The window procedure's.
    void adopt(HWND window) { window_ = window; }
    std::optional<LRESULT> handle(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    DialogWindow(const core::forms::Window& form, HWND owner);
    // Makes the window and its controls; called by the constructor of the window it is, so that
    // what its messages ask of it is that window's own.
    void open(const wchar_t* className, DWORD style, DWORD exStyle);
    FormLayout& controls() { return *controls_; }
    UINT dpi() const { return dpi_; }
    // What a window does beyond the messages handled here.
    virtual std::optional<LRESULT> more(UINT message, WPARAM wParam, LPARAM lParam) = 0;

private:
    const core::forms::Window& form_;
    HWND owner_;
    HWND window_ = nullptr;
    std::unique_ptr<FormLayout> controls_;
    UINT dpi_ = 96;
};

// Registers a window class of such windows.
void registerDialogWindowClass(const wchar_t* className, HICON icon);

} // namespace skyvane::gui::win32
