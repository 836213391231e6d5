#pragma once

#include "core/forms.h"

class QEvent;
class QIcon;
class QWidget;

// What every window of the program shares in how it looks and answers keys. Nothing here is
// loaded until a window is built, so the hidden background copy never pays for it.
namespace skyvane::gui::qt::look {

// The picture of the program in several sizes (packaging/icons/skyvane-SIZE.png, rendered from
// skyvane.svg, built in).
QIcon programIcon();

// Makes the program's icon the application's, so every window and message box shows it.
void useProgramIcon();

// The windows are drawn for Arial's metrics. The program carries Liberation Sans, which has
// them, and makes it known to Qt before the first window is built, whatever fonts the machine
// has; the hinting the windows were laid out with is the program's, whatever the user's. Only
// About writes in Italic: the settings window, which is to paint at once, does not wait for it.
void loadFonts(bool withItalic = false);

// Moves a dialog to its place beside its parent, the settings window, by the core's rule: where
// the settings window is at its drawn place, the dialog is at its own, and wherever the settings
// window was moved, the dialog follows, on the settings window's screen and inside it. Without a
// shown parent (the settings window itself), the drawn place from the primary monitor's top
// left corner, whole on that monitor.
void placeBesideParent(QWidget* dialog, const core::forms::Window& drawn);

// Keeps window's size, in device-independent pixels, when it moves to a screen of another scale:
// it is laid out again at the new scale, whole, as a Windows window is on WM_DPICHANGED.
void followScale(QWidget* window);

// Return and the keypad's Enter click a focused button of window, as Space does.
void clickButtonsOnReturn(QWidget* window);

} // namespace skyvane::gui::qt::look
