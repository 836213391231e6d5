#include "gui/qt/accessible_text.h"
#include "qt_driver.h"
#include "qt_print.h"

#include <QAccessible>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace skyvane;
using test::QtDriver;

namespace {

QAccessibleInterface* accessibleOf(QLineEdit* box)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
    EXPECT_NE(face, nullptr);
    EXPECT_NE(face->textInterface(), nullptr);
    EXPECT_NE(face->editableTextInterface(), nullptr);
    return face;
}

TEST(AccessibleTextBox, ReadsTheTextAsItStands)
{
    QtDriver copy(QtDriver::Role::Settings, "/aw/fall_day1.bmp\r\n10\r\n");
    QAccessibleInterface* interval = accessibleOf(copy.text("Text3"));
    QAccessibleTextInterface* text = interval->textInterface();
    EXPECT_EQ(interval->role(), QAccessible::EditableText);
    EXPECT_EQ(interval->text(QAccessible::Name), "Time interval (mins):");
    EXPECT_EQ(interval->text(QAccessible::Value), "10");
    EXPECT_EQ(text->text(0, text->characterCount()), "10");
    EXPECT_EQ(text->cursorPosition(), 2);
    EXPECT_EQ(text->selectionCount(), 0);
    // One run of text without attributes, wherever it is asked about: a run of no length at
    // each offset made Orca read "10" as "1".
    for (int offset : {0, 1, 2}) {
        int start = -1;
        int end = -1;
        EXPECT_EQ(text->attributes(offset, &start, &end), QString());
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 2);
    }
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(-2, QAccessible::WordBoundary, &start, &end), "10")
        << "-2 is the cursor's offset";
    copy.text("Text3")->setSelection(0, 1);
    EXPECT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    EXPECT_TRUE(interval->state().selected);
}

// The words of a box are those of any script, as Qt's Unicode tables tell, and every question
// at either end of the text has its answer.
TEST(AccessibleTextBox, FindsWordsOfEveryScriptUpToTheEnds)
{
    QtDriver copy(QtDriver::Role::Settings, "t\r\n10\r\n");
    QLineEdit* box = copy.text("Text1");
    box->setText(QStringLiteral("/Bilder/Ölberg_été\u0301 x.bmp"));
    QAccessibleTextInterface* text = accessibleOf(box)->textInterface();
    const struct {
        int offset;
        QAccessible::TextBoundaryType boundary;
        QString word;
    } cases[] = {
        {0, QAccessible::WordBoundary, QStringLiteral("/")},
        {9, QAccessible::WordBoundary, QStringLiteral("Ölberg_été\u0301")}, // a mark is a letter's
        {25, QAccessible::WordBoundary, QStringLiteral("bmp")},
        {0, QAccessible::SentenceBoundary, box->text()},
        {25, QAccessible::LineBoundary, box->text()},
    };
    for (const auto& c : cases) {
        int start = -1;
        int end = -1;
        EXPECT_EQ(text->textAtOffset(c.offset, c.boundary, &start, &end), c.word)
            << "at " << c.offset;
        EXPECT_EQ(box->text().mid(start, end - start), c.word) << "at " << c.offset;
    }
}

// A screen reader's edit of a box is the user's: the rules hear of it and a save keeps it.
TEST(AccessibleTextBox, EditsReachTheRules)
{
    QtDriver copy(QtDriver::Role::Settings, "/aw/fall_day1.bmp\r\n10\r\n");
    QAccessibleEditableTextInterface* target =
        accessibleOf(copy.text("Text1"))->editableTextInterface();
    target->insertText(17, QStringLiteral("x"));
    EXPECT_EQ(copy.rules->sigpathValue(), "/aw/fall_day1.bmpx");
    target->replaceText(0, 3, QStringLiteral("/cache"));
    EXPECT_EQ(copy.rules->sigpathValue(), "/cache/fall_day1.bmpx");
    target->deleteText(6, 7);
    EXPECT_EQ(copy.rules->sigpathValue(), "/cachefall_day1.bmpx");
    target->deleteText(3, 3);                        // nothing to delete
    target->replaceText(5, 30, QStringLiteral("y")); // past the end: refused
    EXPECT_EQ(copy.rules->sigpathValue(), "/cachefall_day1.bmpx");
    // What the box takes from typing, it takes from a screen reader: one line.
    target->insertText(0, QStringLiteral("a\nb"));
    EXPECT_EQ(copy.rules->sigpathValue(), "ab/cachefall_day1.bmpx");

    QAccessibleInterface* interval = accessibleOf(copy.text("Text3"));
    interval->setText(QAccessible::Value, QStringLiteral("25"));
    EXPECT_EQ(copy.rules->text3Value(), "25");
    copy.click("Command2");
    EXPECT_EQ(copy.system.files["/app/skyvane.ini"], "ab/cachefall_day1.bmpx\r\n25\r\n");
}

} // namespace
