#include "gui/qt/form2_window.h"

#include "core/texts.h"
#include "gui/qt/desktop/title_bar.h"
#include "gui/qt/look.h"
#include "gui/qt/text.h"
#include "ui_form2.h"

namespace skyvane::gui::qt {

Form2Window::Form2Window(QWidget* parent)
    : QDialog(parent), controls(std::make_unique<::Ui::Form2>())
{
    // A fixed dialog border without minimize or maximize buttons; as a dialog of the settings
    // window it gets no taskbar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    look::loadFonts(true);
    controls->setupUi(this);
    setWindowTitle(toText(core::Bytes(core::texts::captions::Form2)));
    controls->Command1->setText(toText(core::Bytes(core::texts::captions::Form2Command1)));
    setFixedSize(size());
    desktop::followMaximizedSize(this);
    desktop::dismissWhenMinimized(this);
    look::placeBesideParent(this, {2664, 2100});
    controls->Label3->setText(toText(core::Bytes(core::texts::aboutTitle)));
    controls->Label2->setText(toText(core::Bytes(core::texts::aboutVersion)));
    controls->Label1->setText(toText(core::texts::authorCredit()));
    controls->Label4->setText(toText(core::texts::passingOnNotice()));
    controls->Label5->setText(toText(core::texts::commentsInvitation()));
    controls->Label6->setText(toText(core::Bytes(core::texts::aboutGreeting)));
    controls->Label7->setText(toText(core::texts::trademarkNotice()));
    connect(controls->Command1, &QPushButton::clicked, this, &QDialog::accept);
    look::clickButtonsOnReturn(this);
}

Form2Window::~Form2Window() = default;

void Form2Window::changeEvent(QEvent* event)
{
    desktop::keepUnmaximized(this, event);
    QDialog::changeEvent(event);
}

} // namespace skyvane::gui::qt
