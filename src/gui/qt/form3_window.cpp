#include "gui/qt/form3_window.h"

#include "core/forms.h"
#include "gui/qt/desktop/title_bar.h"
#include "gui/qt/form_layout.h"
#include "gui/qt/look.h"
#include "gui/qt/text.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace skyvane::gui::qt {

Form3Window::Form3Window(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    look::loadFonts();
    const core::forms::Window& form = core::forms::form3();
    controls = std::make_unique<FormLayout>(form, this);
    setWindowTitle(toText(form.caption));
    // Smaller than drawn would cut the text and hide "Thanks".
    setMinimumSize(size());
    look::followScale(this);
    desktop::dismissWhenMinimized(this);
    auto* tabs = controls->get<QTabWidget>("SSTab1");
    auto* thanks = controls->get<QPushButton>("Command1");
    drawn_ = size();
    tabs_ = tabs->geometry();
    thanks_ = thanks->geometry();
    look::placeBesideParent(this, form);
    tabs->setCurrentIndex(0);
    // The tab row is drawn 21 pixels tall, where the style's own is 24: the frames of the
    // pages sit right below it.
    tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 17px; }"));
    connect(thanks, &QPushButton::clicked, this, &QDialog::accept);
    controls->widget(form.focus)->setFocus();
    look::clickButtonsOnReturn(this);
}

Form3Window::~Form3Window() = default;

void Form3Window::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (framesPlaced_)
        return;
    framesPlaced_ = true;
    const int covered = controls->placeOnPages();
    if (covered > 0) {
        // The tabs and the window grow by what the tab row takes beyond its drawing, so that the
        // pages keep their drawn size and "Thanks" its place below them.
        const QSize grown = size() - drawn_;
        drawn_.rheight() += covered;
        tabs_.setHeight(tabs_.height() + covered);
        thanks_.translate(0, covered);
        setMinimumSize(drawn_);
        resize(drawn_ + grown);
    }
}

void Form3Window::resizeEvent(QResizeEvent* event)
{
    // The tabs take what the window gains; "Thanks" keeps its place at the bottom right.
    const QSize grown = size() - drawn_;
    controls->widget("SSTab1")->setGeometry(tabs_.adjusted(0, 0, grown.width(), grown.height()));
    controls->widget("Command1")->setGeometry(thanks_.translated(grown.width(), grown.height()));
    QDialog::resizeEvent(event);
}

} // namespace skyvane::gui::qt
