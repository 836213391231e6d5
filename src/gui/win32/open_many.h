#pragma once

#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <commdlg.h>

// Add's Open dialog: any number of files, or the folder it shows.
namespace skyvane::gui::win32 {

// The files an Explorer-style dialog with OFN_ALLOWMULTISELECT gave, in its order: one full
// path and a second NUL for one file; for several, the folder, then each name after it, each
// ended by a NUL, and a second NUL at the end. fileOffset is the dialog's nFileOffset.
std::vector<std::wstring> chosenFiles(const wchar_t* buffer, std::size_t length, WORD fileOffset);

// Adds a button with caption beside the dialog's own controls, which takes the folder the
// dialog shows and closes it as Cancel would: open's hook, template and custom data are this
// object's until it goes. folder() tells afterwards whether that was how the dialog ended.
class FolderButton {
public:
    explicit FolderButton(const std::wstring& caption);
    void attach(OPENFILENAMEW& open);
    const std::optional<std::wstring>& folder() const { return folder_; }

    static constexpr int buttonId = 0x5301;

private:
    static UINT_PTR CALLBACK hook(HWND child, UINT message, WPARAM wParam, LPARAM lParam);

    // DLGTEMPLATE and what follows it must lie on DWORD boundaries.
    std::vector<DWORD> template_;
    std::optional<std::wstring> folder_;
};

} // namespace skyvane::gui::win32
