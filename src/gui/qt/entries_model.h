#pragma once

#include "core/bytes.h"
#include "gui/qt/text.h"

#include <QAbstractListModel>

namespace skyvane::gui::qt {

// List1's entries as a view asks for them: only the rows it draws are turned into text. Making
// a text and an item of each of 100,000 entries before the window could paint cost twice what
// the rest of the start did.
//
// The entries are the rules' own list, which lives as long as the window and changes only
// through the rules; each change reaches the model just after it was made (reset, inserted,
// removed), before the event loop runs again, so no view draws in between. Rows are counted
// here, so that a view is told of each change in the order Qt expects.
class EntriesModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(const core::Entries& entries)
    {
        beginResetModel();
        entries_ = &entries;
        rows_ = static_cast<int>(entries.size());
        endResetModel();
    }
    void inserted(std::size_t index)
    {
        const int row = static_cast<int>(index);
        beginInsertRows({}, row, row);
        ++rows_;
        endInsertRows();
    }
    void removed(std::size_t index)
    {
        const int row = static_cast<int>(index);
        beginRemoveRows({}, row, row);
        --rows_;
        endRemoveRows();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : rows_;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !entries_ || index.row() < 0 ||
            static_cast<std::size_t>(index.row()) >= entries_->size())
            return {};
        return toText((*entries_)[static_cast<std::size_t>(index.row())]);
    }

private:
    const core::Entries* entries_ = nullptr;
    int rows_ = 0;
};

} // namespace skyvane::gui::qt
