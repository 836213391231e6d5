#include "gui/qt/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace skyvane;

namespace {

// The widths of the lines that label's text takes at the label's width, as the label lays it
// out.
std::vector<qreal> lineWidths(const QLabel* label, const QString& text)
{
    std::vector<qreal> widths;
    const int width = label->contentsRect().width();
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            widths.push_back(line.naturalTextWidth());
        }
        layout.endLayout();
    }
    return widths;
}

// Shows a message over a window, runs check on the box while it is open, then answers it.
void withMessage(const QString& prompt, const std::function<void(QMessageBox*)>& check)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isVisible();
        }));
        check(box);
        checked = true;
        box->button(QMessageBox::Ok)->click();
    });
    gui::qt::QtDialogs dialogs;
    const core::Answer answer =
        dialogs.messageBox(&owner, prompt, core::MessageStyle::OkOnly, QStringLiteral("Skyvane"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(answer, core::Answer::Ok);
}

// A message naming a long path shows the path whole, wrapped within the box, and the box lies
// within the screen; Ctrl+C copies the message's own words.
TEST(MessageBox, ALongPathIsShownWholeAndCopiedAsItIs)
{
    const QString folders = QStringLiteral("home/user/.aw/cache/art/objects.example.org/") +
                            QString(20, QLatin1Char('d')) + QLatin1Char('/');
    QString path = QStringLiteral("/");
    while (path.size() < 300)
        path += folders;
    path += QStringLiteral("fall_day1.bmp");
    const QString name = QStringLiteral("/p/") + QString(260, QLatin1Char('n')) + ".bmp";
    for (const QString& long_ : {path, name}) {
        SCOPED_TRACE(long_.toStdString());
        const QString prompt =
            QStringLiteral("Could not copy the panorama file\n/p/a.bmp\nover\n") + long_ +
            QStringLiteral("\n\nReason: No such file or directory.");
        withMessage(prompt, [&](QMessageBox* box) {
            const QRect screen = box->screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(box->frameGeometry())) << "the box leaves the screen";
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            const std::vector<qreal> widths = lineWidths(label, label->text());
            for (const qreal width : widths)
                EXPECT_LE(width, label->contentsRect().width()) << "a line runs past the label";
            EXPECT_GE(label->height(),
                      static_cast<int>(widths.size()) * QFontMetrics(label->font()).lineSpacing())
                << "the label is too short for its lines";
            // The same characters are shown, but for the places where a line may break.
            QString shown = label->text();
            shown.remove(QChar(0x200B));
            EXPECT_EQ(shown, prompt);
            QApplication::clipboard()->clear();
            box->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            QTest::keySequence(box, QKeySequence::Copy);
            EXPECT_EQ(QApplication::clipboard()->text(), prompt);
        });
    }
}

} // namespace
