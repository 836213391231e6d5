#include "qt_driver.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace skyvane::test {

core::Answer ScriptedDialogs::messageBox(QWidget* owner, const QString& prompt,
                                         core::MessageStyle style, const QString& title)
{
    messages.append({prompt, title, owner});
    if (style == core::MessageStyle::OkOnly)
        return core::Answer::Ok;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << title.toStdString();
        return core::Answer::Cancel;
    }
    const core::Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::showOpen(QWidget*, const Open& request)
{
    if (openAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << request.title.toStdString();
        return std::nullopt;
    }
    const std::optional<QString> answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

std::optional<QStringList> ScriptedDialogs::showOpenMany(QWidget* owner, const Open& request)
{
    manyRequests.append(request);
    if (openManyAnswers.empty())
        return Dialogs::showOpenMany(owner, request);
    const std::optional<QStringList> answer = openManyAnswers.front();
    openManyAnswers.pop_front();
    return answer;
}

QtDriver::QtDriver(Role role, core::Bytes settings)
{
    system.previous = role == Role::Settings;
    system.files["/app/skyvane.ini"] = std::move(settings);
    rules = std::make_unique<core::Form1>(window, system, [] { return 0.0; });
    window.attach(*rules);
    rules->load();
}

QLineEdit* QtDriver::text(const char* name) const
{
    auto* edit = window.findChild<QLineEdit*>(name);
    EXPECT_NE(edit, nullptr) << "no control " << name;
    return edit;
}

QListView* QtDriver::list() const
{
    auto* list = window.findChild<QListView*>("List1");
    EXPECT_NE(list, nullptr) << "no control List1";
    return list;
}

QStringList QtDriver::listed() const
{
    QStringList out;
    const QAbstractItemModel* model = list()->model();
    for (int i = 0; i < model->rowCount(); ++i)
        out.append(model->index(i, 0).data().toString());
    return out;
}

void QtDriver::click(const char* name) const
{
    auto* button = window.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << "no button " << name;
    button->click();
}

} // namespace skyvane::test
