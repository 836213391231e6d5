#pragma once

#include <windows.h>

// The keyboard as Windows users know it from dialogs, in windows the program lays out itself:
// Tab and Shift+Tab in the drawn order, Alt with an access key, arrows in a list, Return on a
// focused button clicks it, as Space does.
namespace skyvane::gui::win32 {

// Asked of a window of the program for Ctrl+Tab (wParam 0) and Ctrl+Shift+Tab (1): TRUE when
// it turned a page, as a window with tabs does.
inline constexpr UINT turnPage = WM_APP + 100;

// Registers a window class whose windows get the dialog manager's behaviour (DefDlgProc).
void registerDialogClass(const wchar_t* name, WNDPROC procedure, HICON icon);

// Handles msg when it is a key for one of the program's windows; false when it is not.
bool dialogKey(MSG& msg);

// Runs the messages of the program until window is gone: a modal window, while owner takes no
// input, with the keyboard on focus. A WM_QUIT that arrives meanwhile is passed on to the loop
// outside.
void runModal(HWND owner, HWND window, HWND focus);

// Unloads a modal window.
void closeModal(HWND window);

// The main loop; ends with WM_QUIT.
int runMessages();

} // namespace skyvane::gui::win32
