#pragma once

#include <windows.h>

// The Help window Form3 and the About window Form2, each made afresh when shown and shown
// modally over owner.
namespace skyvane::gui::win32 {

void registerForms(HICON icon);
void showHelp(HWND owner);
void showAbout(HWND owner);

} // namespace skyvane::gui::win32
