#pragma once

class QAbstractItemView;

namespace skyvane::gui::qt {

// Qt draws the entries of a list that lacks the focus as if its window were inactive, and some
// styles (Adwaita's dark one) dim those to grey on dark, too faint to read. Called once the view
// has its delegate, the entries are drawn in the colours of the window they are in, whether or
// not the list has the focus; the delegate still draws and edits them as before.
void keepEntriesReadable(QAbstractItemView* view);

} // namespace skyvane::gui::qt
