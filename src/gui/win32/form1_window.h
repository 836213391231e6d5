#pragma once

#include "core/form1.h"
#include "core/window.h"
#include "gui/win32/form_layout.h"

#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include <shellapi.h>

namespace skyvane::gui::win32 {

// Form1 in Win32. The window exists in both roles, hidden in the background copy, where it is
// the top-level window that logging off and shutting down reach; its controls are made when it
// becomes visible. Every event goes to the core's Form1, which decides.
class Form1Window final : public core::Window {
public:
    // Makes the hidden window; tickMilliseconds is Timer1's interval.
    Form1Window(HICON icon, UINT tickMilliseconds);
    void attach(core::Form1& form) { form_ = &form; }

    void makeVisible() override;
    void setTimerEnabled(bool enabled) override;
    void restartTimer() override;
    void showText1(const core::Bytes& text) override;
    void showText3(const core::Bytes& text) override;
    void showEntries(const core::Entries& entries) override;
    void insertEntry(std::size_t index, const core::Bytes& entry) override;
    void removeEntry(std::size_t index) override;
    void selectEntry(int index) override;
    core::Answer messageBox(const core::Bytes& prompt, core::MessageStyle style,
                            const core::Bytes& title) override;
    core::Choice showOpen(core::FileDialog& dialog) override;
    void showHelp() override;
    void showAbout() override;
    void endNow() override;

    // The window procedure's.
    void adopt(HWND window);
    std::optional<LRESULT> handle(UINT message, WPARAM wParam, LPARAM lParam);

    HWND window() const { return window_; }
    // The control of that name, once the window is visible.
    HWND control(std::string_view name) const
    {
        return controls_ ? controls_->control(name) : nullptr;
    }

private:
    void command(int id, int code, HWND control);
    void createControls();
    void edited(HWND box);
    void setText(HWND box, const std::wstring& text);
    BOOL queryEndSession(LPARAM reason);
    // Files dropped on a control that takes them.
    void dropped(HDROP drop, HWND onto);
    // The list scrolls sideways as far as its widest entry.
    void fitHorizontalExtent();

    HWND window_ = nullptr;
    HWND text1_ = nullptr;
    HWND text3_ = nullptr;
    HWND list1_ = nullptr;
    std::unique_ptr<FormLayout> controls_;
    const core::Entries* entries_ = nullptr;
    core::Form1* form_ = nullptr;
    UINT tick_;
    bool visible_ = false;
    bool showing_ = false;       // a text is being set by the program, not typed
    bool endingSession_ = false; // inside WM_QUERYENDSESSION
    bool endWhenSessionEnds_ = false;
    std::wstring lastText1_, lastText3_;
};

} // namespace skyvane::gui::win32
