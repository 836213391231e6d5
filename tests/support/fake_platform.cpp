#include "fake_platform.h"

#include <gtest/gtest.h>

namespace skyvane::test {

platform::Answer FakePlatform::messageBox(const QString& prompt, platform::MessageStyle style,
                                          const QString& title)
{
    messages.append({prompt, style, title});
    if (duringMessage)
        duringMessage();
    if (style == platform::MessageStyle::OkOnly)
        return platform::Answer::Ok;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << title.toStdString() << ": "
                      << prompt.toStdString();
        return platform::Answer::Cancel;
    }
    const platform::Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakePlatform::showOpen(platform::FileDialog& dialog)
{
    dialogs.append({dialog.title, dialog.filter, dialog.fileName});
    if (dialogAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << dialog.title.toStdString();
        return;
    }
    const DialogAnswer answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (answer.chosen)
        dialog.fileName = answer.fileName;
}

} // namespace skyvane::test
