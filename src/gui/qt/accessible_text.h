#pragma once

#include <QAccessible>
#include <QString>

class QObject;

// What a screen reader reads of a text box, in the program's own terms. Qt 6.4's own interface
// for QLineEdit (QAccessibleLineEdit) gets two things wrong, and no Qt bug report for either
// has been found to cite:
// - its textAtOffset, textBeforeOffset and textAfterOffset loop for ever on some questions a
//   screen reader asks: the word or sentence at the start of "/cache/fall_day1.bmp", the word
//   at the end of any text (its boundary finder walks past the text and never stops), which
//   freezes the window with its unsaved edits;
// - its attributes() reports every offset as an attribute run of no length (start and end both
//   the offset), from which Orca reads the interval "10" as "1".
// The program's own interface answers from the text-piece finder of the core
// (core/text_pieces.h) and reports one run over the whole text. The canary test
// (tests/gui/qt/stock_qt_test.cpp) fails once stock Qt answers both right; this interface can
// go then.
namespace skyvane::gui::qt::accessible {

// For QAccessible::installFactory: the program's interface for every QLineEdit of the program
// (the settings window's Text1 and Text3, the file dialog's boxes).
QAccessibleInterface* textBoxFactory(const QString& className, QObject* object);

} // namespace skyvane::gui::qt::accessible
