#include "form1_driver.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace skyvane::test {

Form1Driver::Form1Driver(Role role)
{
    platform.folder = dir.path();
    platform.previous = role == Role::Settings;
}

windows::Form1& Form1Driver::create()
{
    form = std::make_unique<windows::Form1>(platform, [this] { return r; });
    return *form;
}

void Form1Driver::start()
{
    create().load();
}

void Form1Driver::start(const QByteArray& settings)
{
    writeBytes(iniPath(), settings);
    start();
}

QLineEdit* Form1Driver::text(const char* name) const
{
    auto* edit = form->findChild<QLineEdit*>(name);
    EXPECT_NE(edit, nullptr) << "no control " << name;
    return edit;
}

QListWidget* Form1Driver::list() const
{
    auto* list = form->findChild<QListWidget*>("List1");
    EXPECT_NE(list, nullptr) << "no control List1";
    return list;
}

QStringList Form1Driver::listed() const
{
    QStringList out;
    for (int i = 0; i < list()->count(); ++i)
        out.append(list()->item(i)->text());
    return out;
}

void Form1Driver::click(const char* name) const
{
    auto* button = form->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << "no button " << name;
    button->click();
}

void Form1Driver::select(int row) const
{
    if (row < 0)
        list()->clearSelection();
    else
        list()->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void Form1Driver::ticks(int n) const
{
    for (int i = 0; i < n; ++i)
        form->onTimer1Tick();
}

} // namespace skyvane::test
