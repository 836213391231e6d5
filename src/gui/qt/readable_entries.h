#pragma once

class QAbstractItemView;

namespace skyvane::gui::qt {

// Qt draws the entries of a list that lacks the focus as if its window were inactive (the item
// view hands its delegate options without QStyle::State_Active while its window is the active
// one), and some styles (Adwaita's dark one) dim those to grey on dark, too faint to read.
// Called once the view has its delegate, the entries are drawn in the colours of the window they
// are in, whether or not the list has the focus; the delegate still draws and edits them as
// before. No Qt bug report of it has been found to cite; the canary
// StockQt.ItemViewStillDrawsAListWithoutTheFocusAsInactive (tests/gui/qt/stock_qt_test.cpp)
// fails once stock Qt draws such a list as active, and this can go then.
void keepEntriesReadable(QAbstractItemView* view);

} // namespace skyvane::gui::qt
