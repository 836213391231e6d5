#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

namespace skyvane::gui::qt {

// Draws list entries cut to a length no real path reaches. A hand-edited settings file can hold
// a line of megabytes, and laying that out at every paint would freeze the window; the entry
// itself keeps its whole text. Entries are drawn in the colours of the window they are in: Qt
// draws those of a list without the focus as if its window were inactive, which some styles
// (Adwaita's dark one) dim to grey on dark, too faint to read.
class LongTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr qsizetype shownLength = 4096;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->widget && option->widget->isActiveWindow())
            option->state |= QStyle::State_Active;
        if (option->text.size() > shownLength)
            option->text = option->text.left(shownLength) + QChar(0x2026);
    }
};

} // namespace skyvane::gui::qt
