#include "gui/qt/readable_entries.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace skyvane::gui::qt {

namespace {

class ReadableEntries final : public QAbstractItemDelegate {
public:
    ReadableEntries(QAbstractItemDelegate* drawer, QObject* parent)
        : QAbstractItemDelegate(parent), drawer_(drawer)
    {
        connect(drawer, &QAbstractItemDelegate::commitData, this,
                &QAbstractItemDelegate::commitData);
        connect(drawer, &QAbstractItemDelegate::closeEditor, this,
                &QAbstractItemDelegate::closeEditor);
        connect(drawer, &QAbstractItemDelegate::sizeHintChanged, this,
                &QAbstractItemDelegate::sizeHintChanged);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem shown = option;
        if (shown.widget && shown.widget->isActiveWindow())
            shown.state |= QStyle::State_Active;
        drawer_->paint(painter, shown, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return drawer_->sizeHint(option, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        return drawer_->createEditor(parent, option, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        drawer_->destroyEditor(editor, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        drawer_->setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        drawer_->setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        drawer_->updateEditorGeometry(editor, option, index);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        return drawer_->editorEvent(event, model, option, index);
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        return drawer_->helpEvent(event, view, option, index);
    }
    QList<int> paintingRoles() const override { return drawer_->paintingRoles(); }

private:
    QAbstractItemDelegate* drawer_; // the view's, which keeps it as long as this one
};

} // namespace

void keepEntriesReadable(QAbstractItemView* view)
{
    QAbstractItemDelegate* drawer = view->itemDelegate();
    if (drawer && !dynamic_cast<ReadableEntries*>(drawer))
        view->setItemDelegate(new ReadableEntries(drawer, view));
}

} // namespace skyvane::gui::qt
