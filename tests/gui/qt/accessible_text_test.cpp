#include "gui/qt/accessible_text.h"
#include "qt_driver.h"
#include "qt_print.h"

#include <QAccessible>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace skyvane;
using gui::qt::accessible::pieceOf;
using gui::qt::accessible::Side;
using test::QtDriver;

namespace {

struct PieceCase {
    QString text;
    int offset;
    QAccessible::TextBoundaryType boundary;
    Side side;
    int start;
    int end;
};

void PrintTo(const PieceCase& c, std::ostream* os)
{
    *os << '"' << c.text.toStdString() << "\" at " << c.offset << ", boundary " << c.boundary
        << ", side " << static_cast<int>(c.side);
}

class Pieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, AreFoundWithoutWalkingPastTheText)
{
    const PieceCase& c = GetParam();
    const gui::qt::accessible::Piece found = pieceOf(c.text, c.offset, c.boundary, c.side);
    EXPECT_EQ(found.start, c.start) << c.text.toStdString() << " at " << c.offset;
    EXPECT_EQ(found.end, c.end) << c.text.toStdString() << " at " << c.offset;
    EXPECT_EQ(found.text, c.start < 0 ? QString() : c.text.mid(c.start, c.end - c.start));
}

constexpr auto Char = QAccessible::CharBoundary;
constexpr auto Word = QAccessible::WordBoundary;
constexpr auto Sentence = QAccessible::SentenceBoundary;
constexpr auto Line = QAccessible::LineBoundary;
constexpr auto Whole = QAccessible::NoBoundary;
const QString path = QStringLiteral("/cache/fall_day1.bmp");
const QString spaced = QStringLiteral("C:\\My  Pictures\\x.bmp");
const QString emoji = QStringLiteral("a\U0001F600b"); // a surrogate pair between two letters

INSTANTIATE_TEST_SUITE_P(
    TextBoxes, Pieces,
    ::testing::Values(
        // The questions that froze Qt's own interface: the start of a text that begins with a
        // separator, and the end of any text.
        PieceCase{path, 0, Word, Side::At, 0, 1}, PieceCase{path, 20, Word, Side::At, 17, 20},
        PieceCase{path, 0, Sentence, Side::At, 0, 20},
        PieceCase{path, 20, Sentence, Side::At, 0, 20},
        PieceCase{QStringLiteral("10"), 2, Word, Side::At, 0, 2},
        PieceCase{QStringLiteral("10"), 2, Word, Side::Before, -1, -1},
        // Words of a path: runs of letters, digits and "_"; each separator on its own.
        PieceCase{path, 1, Word, Side::At, 1, 6}, PieceCase{path, 5, Word, Side::At, 1, 6},
        PieceCase{path, 6, Word, Side::At, 6, 7}, PieceCase{path, 10, Word, Side::At, 7, 16},
        PieceCase{path, 10, Word, Side::Before, 6, 7},
        PieceCase{path, 10, Word, Side::After, 16, 17},
        PieceCase{path, 0, Word, Side::Before, -1, -1}, PieceCase{path, 0, Word, Side::After, 1, 6},
        PieceCase{path, 20, Word, Side::Before, 16, 17},
        PieceCase{path, 20, Word, Side::After, -1, -1},
        PieceCase{path, 17, Word, Side::After, -1, -1},
        // A run of spaces is one piece.
        PieceCase{spaced, 5, Word, Side::At, 5, 7}, PieceCase{spaced, 7, Word, Side::Before, 5, 7},
        PieceCase{spaced, 3, Word, Side::At, 3, 5}, PieceCase{spaced, 3, Word, Side::Before, 2, 3},
        // Characters: a surrogate pair is one, from either of its halves.
        PieceCase{emoji, 1, Char, Side::At, 1, 3}, PieceCase{emoji, 2, Char, Side::At, 1, 3},
        PieceCase{emoji, 3, Char, Side::Before, 1, 3}, PieceCase{emoji, 0, Char, Side::After, 1, 3},
        PieceCase{emoji, 1, Word, Side::At, 1, 3}, PieceCase{emoji, 4, Char, Side::At, -1, -1},
        PieceCase{emoji, 4, Char, Side::Before, 3, 4},
        PieceCase{emoji, 0, Char, Side::Before, -1, -1},
        // One line, one sentence: the whole text, with nothing before or after.
        PieceCase{path, 7, Line, Side::At, 0, 20}, PieceCase{path, 7, Line, Side::Before, -1, -1},
        PieceCase{path, 7, Line, Side::After, -1, -1}, PieceCase{path, 3, Whole, Side::At, 0, 20},
        // Nothing where there is no text.
        PieceCase{QString(), 0, Word, Side::At, -1, -1},
        PieceCase{path, 21, Word, Side::At, -1, -1}, PieceCase{path, -1, Char, Side::At, -1, -1}));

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
    EXPECT_EQ(text->textAtOffset(-2, Word, &start, &end), "10") << "-2 is the cursor's offset";
    copy.text("Text3")->setSelection(0, 1);
    EXPECT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    EXPECT_TRUE(interval->state().selected);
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
