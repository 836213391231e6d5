#include "gui/qt/form_layout.h"

#include "core/twips.h"
#include "gui/qt/text.h"
#include "gui/qt/whole_text_box.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace skyvane::gui::qt {

namespace {

using core::forms::Align;
using core::forms::Control;
using core::forms::Kind;

QString nameOf(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QRect pixelsOf(const core::forms::Rect& at)
{
    return {core::pixels(at.left), core::pixels(at.top), core::pixels(at.width),
            core::pixels(at.height)};
}

} // namespace

QFont fontOf(const core::forms::Font& drawn)
{
    // Only what is drawn is set; the rest (the hinting the program chose, say) comes from the
    // window's font, as for any widget.
    QFont font;
    // The windows are drawn for Arial's metrics, which Liberation Sans has. A drawn face other
    // than Arial is rarely installed: asked for where it is missing, it costs a search through
    // every font of the machine before the first paint, and Liberation Sans is drawn all the
    // same; the list of installed families is at hand without such a search.
    const QString face = nameOf(drawn.face);
    const QString carried = QStringLiteral("Liberation Sans");
    if (drawn.face == "Arial" || !QFontDatabase::families().contains(face))
        font.setFamilies({carried});
    else
        font.setFamilies({face, carried});
    font.setPointSizeF(drawn.points);
    font.setBold(drawn.bold);
    font.setItalic(drawn.italic);
    return font;
}

FormLayout::FormLayout(const core::forms::Window& form, QWidget* window)
    : form_(form), window_(window)
{
    window->setObjectName(nameOf(form.name));
    window->resize(core::pixels(form.at.width), core::pixels(form.at.height));
    for (const Control& control : form.controls) {
        QWidget* widget = make(control);
        widget->setObjectName(nameOf(control.name));
        widget->setFont(fontOf(control.font));
        widget->setGeometry(pixelsOf(control.at));
        if (!control.accessibleName.empty())
            widget->setAccessibleName(toText(control.accessibleName));
        if (!control.accessibleDescription.empty())
            widget->setAccessibleDescription(toText(control.accessibleDescription));
        widgets_.insert(widget->objectName(), widget);
    }
    for (const Control& control : form.controls) {
        if (!control.labels.empty())
            get<QLabel>(control.name)->setBuddy(widget(control.labels));
        if (control.tabIndex < 0 && control.kind != Kind::Label && control.kind != Kind::Frame)
            widget(control.name)->setFocusPolicy(Qt::NoFocus);
    }
    const std::vector<const Control*> order = form.tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(widget(order[i - 1]->name), widget(order[i]->name));
}

QWidget* FormLayout::widget(std::string_view name) const
{
    return widgets_.value(nameOf(name));
}

QWidget* FormLayout::parentOf(const Control& control)
{
    if (control.in.empty())
        return window_;
    QWidget* container = widget(control.in);
    if (auto* tabs = qobject_cast<QTabWidget*>(container))
        return tabs->widget(control.page);
    return container;
}

QWidget* FormLayout::make(const Control& control)
{
    QWidget* parent = parentOf(control);
    const QString caption = toText(control.caption);
    switch (control.kind) {
    case Kind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(control.wraps);
        // A line of its own is drawn in the middle of its box, a text that wraps from the top.
        const Qt::Alignment across =
            control.align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft;
        label->setAlignment(across | (control.wraps ? Qt::AlignTop : Qt::AlignVCenter));
        return label;
    }
    case Kind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Sunken);
        return frame;
    }
    case Kind::Button:
        return new QPushButton(caption, parent);
    case Kind::TextBox: {
        auto* edit = new QLineEdit(parent);
        if (control.align == Align::Centre)
            edit->setAlignment(Qt::AlignCenter);
        keepTextWhole(edit);
        return edit;
    }
    case Kind::ListBox: {
        auto* list = new QListView(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        return list;
    }
    case Kind::Tabs: {
        auto* tabs = new QTabWidget(parent);
        for (std::size_t i = 0; i < control.tabs.size(); ++i) {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("Tab%1").arg(i));
            tabs->addTab(page, toText(control.tabs[i]));
        }
        return tabs;
    }
    }
    return new QWidget(parent);
}

int FormLayout::placeOnPages()
{
    const auto onPage = [this](const Control& control) -> QPoint {
        auto* tabs = qobject_cast<QTabWidget*>(widget(control.in));
        const QPoint page = widget(control.name)->parentWidget()->mapTo(tabs, QPoint());
        return pixelsOf(control.at).topLeft() - page;
    };
    int covered = 0;
    for (const Control& control : form_.controls) {
        if (qobject_cast<QTabWidget*>(widget(control.in)))
            covered = std::max(covered, -onPage(control).y());
    }
    for (const Control& control : form_.controls) {
        if (qobject_cast<QTabWidget*>(widget(control.in)))
            widget(control.name)->move(onPage(control) + QPoint(0, covered));
    }
    return covered;
}

} // namespace skyvane::gui::qt
