#include "core/forms.h"
#include "core/twips.h"
#include "gui/qt/form2_window.h"
#include "gui/qt/form3_window.h"
#include "gui/qt/text.h"
#include "qt_driver.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace skyvane;
namespace forms = core::forms;

namespace {

QRect pixels(const forms::Rect& at)
{
    return {core::pixels(at.left), core::pixels(at.top), core::pixels(at.width),
            core::pixels(at.height)};
}

QString name(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool isKind(QWidget* widget, forms::Kind kind)
{
    switch (kind) {
    case forms::Kind::Label:
        return qobject_cast<QLabel*>(widget);
    case forms::Kind::Frame:
        return qobject_cast<QFrame*>(widget) && !qobject_cast<QLabel*>(widget) &&
               !qobject_cast<QAbstractScrollArea*>(widget);
    case forms::Kind::Button:
        return qobject_cast<QPushButton*>(widget);
    case forms::Kind::TextBox:
        return qobject_cast<QLineEdit*>(widget);
    case forms::Kind::ListBox:
        return qobject_cast<QListView*>(widget);
    case forms::Kind::Tabs:
        return qobject_cast<QTabWidget*>(widget);
    }
    return false;
}

// What the window shows of a control's caption.
QString shownCaption(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    return {};
}

// Holds a real window against its description: every control there, of its kind, at its
// place and size from its container's corner, in its font, with its caption, alignment and
// accessible name, and the Tab key walking the described order from the described focus.
void expectAsDescribed(QWidget& window, const forms::Window& form)
{
    SCOPED_TRACE(std::string(form.name));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.windowTitle(), gui::qt::toText(form.caption));
    EXPECT_EQ(window.size(), pixels(form.at).size());

    for (const forms::Control& control : form.controls) {
        SCOPED_TRACE(std::string(control.name));
        auto* widget = window.findChild<QWidget*>(name(control.name));
        ASSERT_NE(widget, nullptr) << "no control of that name";
        EXPECT_TRUE(isKind(widget, control.kind)) << widget->metaObject()->className();
        QWidget* container =
            control.in.empty() ? &window : window.findChild<QWidget*>(name(control.in));
        ASSERT_NE(container, nullptr);
        if (auto* tabs = qobject_cast<QTabWidget*>(container)) {
            ASSERT_GE(control.page, 0);
            EXPECT_EQ(widget->parentWidget(), tabs->widget(control.page)) << "on the wrong tab";
        }
        EXPECT_EQ(QRect(widget->mapTo(container, QPoint()), widget->size()), pixels(control.at));

        // Arial is drawn in the metric-compatible face the program carries; another face where
        // the machine has it, else in that one too.
        const QFont font = widget->font();
        const QString face = name(control.font.face);
        const bool installed =
            control.font.face != "Arial" && QFontDatabase::families().contains(face);
        ASSERT_FALSE(font.families().isEmpty());
        EXPECT_EQ(font.families().first(), installed ? face : QStringLiteral("Liberation Sans"));
        EXPECT_TRUE(font.families().contains("Liberation Sans"));
        EXPECT_DOUBLE_EQ(font.pointSizeF(), control.font.points);
        EXPECT_EQ(font.bold(), control.font.bold);
        EXPECT_EQ(font.italic(), control.font.italic);

        if (control.kind == forms::Kind::Label || control.kind == forms::Kind::Button) {
            EXPECT_EQ(shownCaption(widget), gui::qt::toText(control.caption));
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->wordWrap(), control.wraps);
            if (!control.labels.empty()) {
                EXPECT_EQ(label->buddy(), window.findChild<QWidget*>(name(control.labels)));
            }
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            ASSERT_EQ(tabs->count(), static_cast<int>(control.tabs.size()));
            for (int tab = 0; tab < tabs->count(); ++tab) {
                EXPECT_EQ(tabs->tabText(tab),
                          gui::qt::toText(control.tabs[static_cast<std::size_t>(tab)]));
            }
        }
        const Qt::Alignment alignment =
            qobject_cast<QLabel*>(widget)      ? qobject_cast<QLabel*>(widget)->alignment()
            : qobject_cast<QLineEdit*>(widget) ? qobject_cast<QLineEdit*>(widget)->alignment()
                                               : Qt::Alignment(Qt::AlignLeft);
        EXPECT_EQ(bool(alignment & Qt::AlignHCenter), control.align == forms::Align::Centre);

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        const core::Bytes spoken =
            control.accessibleName.empty() ? forms::words(control.caption) : control.accessibleName;
        if (!spoken.empty()) {
            EXPECT_EQ(accessible->text(QAccessible::Name), gui::qt::toText(spoken));
        }
        EXPECT_EQ(accessible->text(QAccessible::Description),
                  gui::qt::toText(control.accessibleDescription));
    }

    // The Tab key, from the control that has the focus when the window opens, round to it.
    QStringList walked;
    const std::vector<const forms::Control*> order = form.tabOrder();
    for (std::size_t i = 0; i <= order.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // A tab control takes the keyboard on its row of tabs.
        if (focused->parentWidget() && qobject_cast<QTabWidget*>(focused->parentWidget()))
            focused = focused->parentWidget();
        walked.append(focused->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QStringList described;
    const auto focus = std::find_if(order.begin(), order.end(),
                                    [&](const forms::Control* c) { return c->name == form.focus; });
    ASSERT_NE(focus, order.end()) << "the focus is on no tab stop";
    for (std::size_t i = 0; i <= order.size(); ++i) {
        const auto at = static_cast<std::size_t>(focus - order.begin());
        described.append(name(order[(at + i) % order.size()]->name));
    }
    EXPECT_EQ(walked, described);
}

TEST(Forms, EachWindowIsLaidOutAsDescribed)
{
    test::QtDriver settingsCopy(test::QtDriver::Role::Settings, "t\r\n10\r\na\r\n");
    expectAsDescribed(settingsCopy.window, forms::form1());
    EXPECT_EQ(settingsCopy.window.pos(), pixels(forms::form1().at).topLeft());
    gui::qt::Form2Window about;
    expectAsDescribed(about, forms::form2());
    gui::qt::Form3Window help;
    expectAsDescribed(help, forms::form3());
}

} // namespace
