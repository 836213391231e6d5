#pragma once

#include "core/form1.h"
#include "gui/qt/dialogs.h"
#include "gui/qt/form1_window.h"
#include "memory_system.h"

#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <deque>
#include <memory>

namespace skyvane::test {

// Message boxes and the Open dialog answered from queues; what they were asked is kept. An
// unexpected question fails the test that asked it.
class ScriptedDialogs final : public gui::qt::Dialogs {
public:
    struct Shown {
        QString prompt;
        QString title;
        QWidget* owner;
    };
    std::deque<core::Answer> answers;
    std::deque<std::optional<QString>> openAnswers;
    // For a dialog that takes many files; where none is queued, the next of openAnswers.
    std::deque<std::optional<QStringList>> openManyAnswers;
    QList<Open> manyRequests;
    QList<Shown> messages;
    int ends = 0;

    core::Answer messageBox(QWidget* owner, const QString& prompt, core::MessageStyle style,
                            const QString& title) override;
    std::optional<QString> showOpen(QWidget* owner, const Open& request) override;
    std::optional<QStringList> showOpenMany(QWidget* owner, const Open& request) override;
    void endNow() override { ++ends; }
};

// The Qt window over the real rules, with its files in memory and scripted dialogs.
class QtDriver {
public:
    enum class Role { Background, Settings };

    explicit QtDriver(Role role = Role::Settings, core::Bytes settings = {});

    MemorySystem system;
    ScriptedDialogs dialogs;
    gui::qt::Form1Window window{dialogs};
    std::unique_ptr<core::Form1> rules;

    QLineEdit* text(const char* name) const;
    QListView* list() const;
    QStringList listed() const;
    const QTimer* timer() const { return window.findChild<const QTimer*>("Timer1"); }
    void click(const char* name) const;
};

} // namespace skyvane::test
