#pragma once

#include "core/window.h"

#include <deque>
#include <functional>
#include <vector>

namespace skyvane::test {

// A window whose questions are answered from queues, and which keeps what it was told to show.
// An unexpected question fails the test that asked it.
class FakeWindow final : public core::Window {
public:
    struct Shown {
        core::Bytes prompt;
        core::MessageStyle style;
        core::Bytes title;
    };
    // What the user does in an Open dialog.
    struct DialogAnswer {
        core::Choice choice;
        core::Bytes fileName;
        // What a dialog that takes many files gives, in its order; fileName stays empty then.
        core::Entries fileNames = {};
    };

    std::deque<core::Answer> answers;
    std::deque<DialogAnswer> dialogAnswers;
    // Runs while a message box or a window of the program is "open", as a nested event loop
    // would.
    std::function<void()> whileModal;

    // What the controls show, as the rules told them.
    bool visible = false;
    bool timerEnabled = false; // until the rules enable it
    int timerRestarts = 0;
    core::Bytes text1 = "fall_day1.bmp";
    core::Bytes text3 = "10";
    core::Entries entries;
    int selected = -1;

    std::vector<Shown> messages;
    std::vector<core::FileDialog> dialogs; // as they were on entry
    int helps = 0;
    int abouts = 0;
    int ends = 0;

    void makeVisible() override { visible = true; }
    void setTimerEnabled(bool enabled) override { timerEnabled = enabled; }
    void restartTimer() override { ++timerRestarts; }
    void showText1(const core::Bytes& text) override { text1 = text; }
    void showText3(const core::Bytes& text) override { text3 = text; }
    void showEntries(const core::Entries& shown) override;
    void insertEntry(std::size_t index, const core::Bytes& entry) override;
    void removeEntry(std::size_t index) override;
    void selectEntry(int index) override { selected = index; }
    core::Answer messageBox(const core::Bytes& prompt, core::MessageStyle style,
                            const core::Bytes& title) override;
    core::Choice showOpen(core::FileDialog& dialog) override;
    void showHelp() override;
    void showAbout() override;
    void endNow() override { ++ends; }
};

} // namespace skyvane::test
