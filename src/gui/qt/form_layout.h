#pragma once

#include "core/forms.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <string_view>

class QTabWidget;
class QWidget;

namespace skyvane::gui::qt {

// The controls of a window, made from the core's description of it: each with its name, place,
// size, font, caption, alignment, access key and what a screen reader says of it, and the Tab
// key's order among them. The window itself (its flags, title and place) is its class's.
class FormLayout {
public:
    FormLayout(const core::forms::Window& form, QWidget* window);

    const core::forms::Window& form() const { return form_; }
    QWidget* widget(std::string_view name) const;
    template <typename T> T* get(std::string_view name) const
    {
        return qobject_cast<T*>(widget(name));
    }

    // Where the pages of a tab control begin inside it is its style's choice, known once it is
    // laid out: the controls drawn on a tab are put at their drawn place from the tab control's
    // corner then. A style whose tab row is taller than drawn (Adwaita's) would cover the top of
    // each page: everything on the pages then moves down by as much, and that is returned, for
    // the window to grow by it. Call when the window is first shown.
    int placeOnPages();

private:
    QWidget* make(const core::forms::Control& control);
    QWidget* parentOf(const core::forms::Control& control);

    const core::forms::Window& form_;
    QWidget* window_;
    QHash<QString, QWidget*> widgets_;
};

// A font as described, in the faces the program carries where the machine lacks the drawn one.
QFont fontOf(const core::forms::Font& font);

} // namespace skyvane::gui::qt
