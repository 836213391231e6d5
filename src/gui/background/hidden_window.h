#pragma once

#include "core/window.h"
#include "gui/background/event_loop.h"

#include <functional>
#include <vector>

namespace skyvane::gui::background {

// Form1 of the background copy, which stays hidden: it keeps nothing of what the controls
// would show, its timer is the loop's minute timer, and a message is shown by a process of
// the Qt program while this copy's loop goes on. The settings window is the Qt program too:
// a copy that the rules make visible becomes it.
class HiddenWindow final : public core::Window {
public:
    // showSettings becomes the settings copy, and returns only when it could not; words are
    // the command line's after the program's name, handed on to the Qt program.
    HiddenWindow(EventLoop& loop, std::function<void()> showSettings,
                 std::vector<core::Bytes> words);

    // Ticks go to tick.
    void onTick(std::function<void()> tick) { tick_ = std::move(tick); }

    void makeVisible() override;
    void setTimerEnabled(bool enabled) override;
    void restartTimer() override;
    void showText1(const core::Bytes&) override {}
    void showText3(const core::Bytes&) override {}
    void showEntries(const core::Entries&) override {}
    void insertEntry(std::size_t, const core::Bytes&) override {}
    void removeEntry(std::size_t) override {}
    void selectEntry(int) override {}
    core::Answer messageBox(const core::Bytes& prompt, core::MessageStyle style,
                            const core::Bytes& title) override;
    // Only a visible window opens these, and this one never is.
    core::Choice showOpen(core::FileDialog&) override { return core::Choice::Cancelled; }
    void showHelp() override {}
    void showAbout() override {}
    void endNow() override;

private:
    EventLoop& loop_;
    std::function<void()> showSettings_;
    std::vector<core::Bytes> words_;
    std::function<void()> tick_;
    MinuteTimer Timer1;
};

} // namespace skyvane::gui::background
