#pragma once

#include <windows.h>

namespace skyvane::gui::win32 {

// A message box of its own, for a copy with no window to show it over: it comes up above the
// other windows without taking the keyboard from the program the user is typing into, and takes
// it when the user clicks it (or switches to it). MessageBoxW's answer.
int standAloneMessageBox(const wchar_t* prompt, const wchar_t* title, UINT type);

} // namespace skyvane::gui::win32
