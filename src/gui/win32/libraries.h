#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

// Windows' libraries that only a settings copy needs, loaded the first time it needs them: the
// background copy waits for minutes at a time and should map none of them (comdlg32 brings the
// shell and, under Wine, the printing and TLS libraries behind it).
namespace skyvane::gui::win32 {

// comctl32: the tab control of Help, and the common controls of version 6 that the manifest
// asks for. Before the first control is made; later calls do nothing.
void initCommonControls();

// comdlg32's GetOpenFileNameW; FALSE, as a cancelled dialog, where the library cannot be had.
BOOL openFileName(OPENFILENAMEW* open);

// shell32's files dropped from a file manager: window takes them (WM_DROPFILES); false where
// the library cannot be had. Only a settings window does, so that the waiting copy never maps
// the shell.
bool acceptFiles(HWND window);
// The names a WM_DROPFILES carries, in its order; the drop is let go of.
std::vector<std::wstring> droppedFiles(HDROP drop);

} // namespace skyvane::gui::win32
