#include "fake_window.h"

#include <gtest/gtest.h>

namespace skyvane::test {

void FakeWindow::showEntries(const core::Entries& shown)
{
    entries = shown;
    selected = -1; // a list control filled anew has no selection
}

void FakeWindow::insertEntry(std::size_t index, const core::Bytes& entry)
{
    ASSERT_LE(index, entries.size());
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), entry);
}

void FakeWindow::removeEntry(std::size_t index)
{
    ASSERT_LT(index, entries.size());
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
}

core::Answer FakeWindow::messageBox(const core::Bytes& prompt, core::MessageStyle style,
                                    const core::Bytes& title)
{
    messages.push_back({prompt, style, title});
    if (whileModal)
        whileModal();
    if (style == core::MessageStyle::OkOnly)
        return core::Answer::Ok;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << title << ": " << prompt;
        return core::Answer::Cancel;
    }
    const core::Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

core::Choice FakeWindow::showOpen(core::FileDialog& dialog)
{
    dialogs.push_back(dialog);
    if (whileModal)
        whileModal();
    if (dialogAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << dialog.title;
        return core::Choice::Cancelled;
    }
    const DialogAnswer answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (answer.choice == core::Choice::Chosen) {
        dialog.fileName = answer.fileName;
        if (!answer.fileNames.empty()) {
            EXPECT_TRUE(dialog.many) << "many files chosen in a dialog that takes one";
            dialog.fileNames = answer.fileNames;
        }
    }
    return answer.choice;
}

void FakeWindow::showHelp()
{
    ++helps;
    if (whileModal)
        whileModal();
}

void FakeWindow::showAbout()
{
    ++abouts;
    if (whileModal)
        whileModal();
}

} // namespace skyvane::test
