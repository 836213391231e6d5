#pragma once

#include <string>

#include <windows.h>

namespace skyvane::gui::win32 {

// Gives a control the name and description that a screen reader says of it, through Windows'
// accessibility interface (MSAA, which UI Automation reads too): the control answers
// WM_GETOBJECT with the system's own accessible object for it, but for its name and
// description. Where a control has a label, Windows would take the label's words; a list box
// below a label with a colon and a button called "..." need words of their own. oleacc, ole32
// and oleaut32 are loaded when a screen reader first asks, so a copy nobody reads loads none.
void describeToScreenReaders(HWND control, std::wstring name, std::wstring description);

} // namespace skyvane::gui::win32
