#pragma once

#include <windows.h>

#include <commdlg.h>

// Windows' libraries that only a settings copy needs, loaded the first time it needs them: the
// background copy waits for minutes at a time and should map none of them (comdlg32 brings the
// shell and, under Wine, the printing and TLS libraries behind it).
namespace skyvane::gui::win32 {

// comctl32: the tab control of Help, and the common controls of version 6 that the manifest
// asks for. Before the first control is made; later calls do nothing.
void initCommonControls();

// comdlg32's GetOpenFileNameW; FALSE, as a cancelled dialog, where the library cannot be had.
BOOL openFileName(OPENFILENAMEW* open);

} // namespace skyvane::gui::win32
