#include "gui/qt/form2_window.h"

#include "core/forms.h"
#include "gui/qt/desktop/title_bar.h"
#include "gui/qt/form_layout.h"
#include "gui/qt/look.h"
#include "gui/qt/text.h"

#include <QPushButton>

namespace skyvane::gui::qt {

Form2Window::Form2Window(QWidget* parent) : QDialog(parent)
{
    // A fixed dialog border without minimize or maximize buttons; as a dialog of the settings
    // window it gets no taskbar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    look::loadFonts(true);
    const core::forms::Window& form = core::forms::form2();
    controls = std::make_unique<FormLayout>(form, this);
    setWindowTitle(toText(form.caption));
    setFixedSize(size());
    look::followScale(this);
    desktop::followMaximizedSize(this);
    desktop::dismissWhenMinimized(this);
    look::placeBesideParent(this, form);
    auto* ok = controls->get<QPushButton>("Command1");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
    look::clickButtonsOnReturn(this);
}

Form2Window::~Form2Window() = default;

void Form2Window::changeEvent(QEvent* event)
{
    desktop::keepUnmaximized(this, event);
    QDialog::changeEvent(event);
}

} // namespace skyvane::gui::qt
