#pragma once

#include <QStyledItemDelegate>

namespace skyvane::gui::qt {

// Draws list entries cut to a length no real path reaches. A hand-edited settings file can hold
// a line of megabytes, and laying that out at every paint would freeze the window; the entry
// itself keeps its whole text.
class LongTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr qsizetype shownLength = 4096;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->text.size() > shownLength)
            option->text = option->text.left(shownLength) + QChar(0x2026);
    }
};

} // namespace skyvane::gui::qt
