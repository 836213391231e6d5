#pragma once

class QDialog;
class QEvent;
class QWidget;

// What the title bar's buttons may do to the program's windows where Qt draws the title bar
// itself (Wayland without server-side decorations), which offers buttons that the window
// manager of X11 would not.
namespace skyvane::gui::qt::desktop {

// For a window of fixed size on Wayland, where Qt draws a maximize button on every window:
// a maximized state must take the size the compositor gives it (weston ends a client whose
// window keeps another), so the fixed size is lifted when the button asks for that state, and
// put back once the window is back at its drawn size. keepUnmaximized undoes the state; with
// undoState it is called here, for a window whose changeEvent is not the program's.
void followMaximizedSize(QWidget* window, bool undoState = false);

// For a modal dialog on Wayland, where Qt draws a minimize button on every window: a minimized
// window cannot be brought back there (no protocol asks the compositor to show it again), and
// the settings window would stay blocked behind a dialog nobody can reach. Minimizing the dialog
// closes it as Escape would.
void dismissWhenMinimized(QDialog* dialog);

// For a window of fixed size, called from its changeEvent: a maximized state, which a title bar
// that Qt draws itself offers even where the window manager would not, is undone at once.
void keepUnmaximized(QWidget* window, QEvent* event);

} // namespace skyvane::gui::qt::desktop
