#pragma once

#include <QAccessible>
#include <QString>

class QObject;

// What a screen reader reads of a text box, in the program's own terms. Qt 6.4's own interface
// for QLineEdit loops for ever on some questions a screen reader asks (the word or sentence at
// the start of "/cache/fall_day1.bmp", the word at the end of any text: its boundary finder
// walks past the text and never stops), which freezes the window with its unsaved edits; and
// it reports every offset as an attribute run of no length, from which Orca reads the
// interval "10" as "1". The program's own interface answers from a text that it walks itself.
namespace skyvane::gui::qt::accessible {

// The piece of a text that a screen reader asks for: its start and end offsets and the text
// between, or -1, -1 and nothing where there is no such piece.
struct Piece {
    int start = -1;
    int end = -1;
    QString text;
};

// Where the piece lies relative to the offset: the one that holds it, the one before or the one
// after that. Offsets count UTF-16 units, as Qt's text does.
enum class Side { At, Before, After };

// A character is one code point (a surrogate pair is not split). A word is a run of letters,
// digits, marks and connecting punctuation ("fall_day1"), a run of spaces, or any other
// character on its own ("/", "."); at the end of the text, the word at the offset is the last
// one. A line, a sentence and a paragraph are the whole text, which is one line. An offset
// outside the text has no piece.
Piece pieceOf(const QString& text, int offset, QAccessible::TextBoundaryType boundary, Side side);

// For QAccessible::installFactory: the program's interface for every QLineEdit of the program
// (the settings window's Text1 and Text3, the file dialog's boxes).
QAccessibleInterface* textBoxFactory(const QString& className, QObject* object);

} // namespace skyvane::gui::qt::accessible
