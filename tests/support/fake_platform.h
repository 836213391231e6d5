#pragma once

#include "platform/platform.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>

namespace skyvane::test {

// A platform whose questions are answered from queues, and which records what it was asked.
// An unexpected question fails the test that asked it.
class FakePlatform final : public platform::Platform {
public:
    struct Shown {
        QString prompt;
        platform::MessageStyle style;
        QString title;
    };
    struct DialogShown {
        QString title;
        QString filter;
        QString fileNameOnEntry;
    };
    // What the user does in an Open dialog: choose a file, or cancel.
    struct DialogAnswer {
        bool chosen;
        QString fileName;
    };

    QString folder;
    bool previous = false;
    std::deque<platform::Answer> answers;
    std::deque<DialogAnswer> dialogAnswers;
    // Runs while a message box is "open", as a nested event loop would.
    std::function<void()> duringMessage;

    QList<Shown> messages;
    QList<DialogShown> dialogs;
    int previousQueries = 0;
    int ends = 0;

    QString programFolder() const override { return folder; }
    bool previousInstance() override
    {
        ++previousQueries;
        return previous;
    }
    platform::Answer messageBox(const QString& prompt, platform::MessageStyle style,
                                const QString& title) override;
    void showOpen(platform::FileDialog& dialog) override;
    void endNow() override { ++ends; }
};

} // namespace skyvane::test
