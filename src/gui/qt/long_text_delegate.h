#pragma once

#include <QStyledItemDelegate>

#include <vector>

namespace skyvane::gui::qt {

// Draws list entries cut to a length no real path reaches. A hand-edited settings file can hold
// a line of megabytes, and laying that out at every paint would freeze the window; the entry
// itself keeps its whole text.
//
// A list of 100,000 entries gives every row the size of one (uniform item sizes), which would
// leave an entry wider than that one cut at the list's edge with nothing to scroll to; every
// row is as wide as the widest of the rows it is told are the longest, so that the list scrolls
// sideways to the end of each.
class LongTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr qsizetype shownLength = 4096;

    void setLongestRows(std::vector<int> rows) { longestRows = std::move(rows); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        for (int row : longestRows) {
            const QModelIndex longest = index.sibling(row, index.column());
            if (longest.isValid() && row != index.row())
                size.setWidth(
                    std::max(size.width(), QStyledItemDelegate::sizeHint(option, longest).width()));
        }
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->text.size() > shownLength)
            option->text = option->text.left(shownLength) + QChar(0x2026);
    }

private:
    std::vector<int> longestRows;
};

} // namespace skyvane::gui::qt
