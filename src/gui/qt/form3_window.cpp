#include "gui/qt/form3_window.h"

#include "core/texts.h"
#include "gui/qt/desktop/title_bar.h"
#include "gui/qt/look.h"
#include "gui/qt/text.h"
#include "ui_form3.h"

#include <QLabel>
#include <QTabBar>

namespace skyvane::gui::qt {

Form3Window::Form3Window(QWidget* parent)
    : QDialog(parent), controls(std::make_unique<::Ui::Form3>())
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    look::loadFonts();
    controls->setupUi(this);
    setWindowTitle(toText(core::Bytes(core::texts::captions::Form3)));
    controls->Command1->setText(toText(core::Bytes(core::texts::captions::Form3Command1)));
    // Smaller than drawn would cut the text and hide "Thanks".
    setMinimumSize(size());
    desktop::dismissWhenMinimized(this);
    drawn_ = size();
    tabs_ = controls->SSTab1->geometry();
    thanks_ = controls->Command1->geometry();
    look::placeBesideParent(this, {2076, 408});
    // The words are the core's; the form draws where they go. Label<tab>_<n> is the nth label
    // of a tab from the top.
    for (int tab = 0; tab < controls->SSTab1->count(); ++tab) {
        controls->SSTab1->setTabText(
            tab, toText(core::Bytes(core::texts::helpTabCaptions[static_cast<std::size_t>(tab)])));
        const std::vector<core::Bytes> labels =
            core::texts::helpLabels(static_cast<std::size_t>(tab));
        for (std::size_t n = 0; n < labels.size(); ++n) {
            if (auto* label = findChild<QLabel*>(QStringLiteral("Label%1_%2").arg(tab).arg(n + 1)))
                label->setText(toText(labels[n]));
        }
    }
    controls->SSTab1->setCurrentIndex(0);
    // The tab row is drawn 21 pixels tall, where the style's own is 24: the frames of the
    // pages sit right below it.
    controls->SSTab1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 17px; }"));
    connect(controls->Command1, &QPushButton::clicked, this, &QDialog::accept);
    look::clickButtonsOnReturn(this);
}

Form3Window::~Form3Window() = default;

void Form3Window::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (framesPlaced_)
        return;
    framesPlaced_ = true;
    // Each tab's frame is drawn at 8,21 of the tabbed container; where the pages begin is the
    // style's choice, known once the container is laid out.
    const QPoint drawn(8, 21);
    for (QFrame* frame : {controls->Frame1_0, controls->Frame1_1, controls->Frame1_2}) {
        const QPoint page = frame->parentWidget()->mapTo(controls->SSTab1, QPoint());
        frame->move(drawn - page);
    }
}

void Form3Window::resizeEvent(QResizeEvent* event)
{
    // The tabs take what the window gains; "Thanks" keeps its place at the bottom right.
    const QSize grown = size() - drawn_;
    controls->SSTab1->setGeometry(tabs_.adjusted(0, 0, grown.width(), grown.height()));
    controls->Command1->setGeometry(thanks_.translated(grown.width(), grown.height()));
    QDialog::resizeEvent(event);
}

} // namespace skyvane::gui::qt
