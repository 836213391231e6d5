#pragma once

class QWidget;

namespace skyvane::gui::qt::desktop {

// For a window that appears unasked (a message of the background copy), called before it is
// shown: it takes the keyboard only when the user asks for it, so that keys being typed
// elsewhere are not lost to it. On X11 it says until then that it takes no keyboard input, which
// every window manager honours; icewm and fluxbox ignore the user time of 0 by which Qt asks for
// a window that is shown without activation, and give every new window the focus. A click on
// the window, or the window manager's offer of the focus for an action of the user after the
// window appeared (Alt+Tab, or a click that reached the window manager), then gives it the
// keyboard, as any window's. Elsewhere (Wayland) the compositor decides, and nothing changes.
void takeKeyboardWhenAsked(QWidget* window);

} // namespace skyvane::gui::qt::desktop
