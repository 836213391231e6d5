#include "gui/win32/open_many.h"

#include <cstring>
#include <dlgs.h>

namespace skyvane::gui::win32 {

std::vector<std::wstring> chosenFiles(const wchar_t* buffer, std::size_t length, WORD fileOffset)
{
    std::vector<std::wstring> files;
    const auto nextString = [&](std::size_t& at) {
        std::size_t end = at;
        while (end < length && buffer[end] != L'\0')
            ++end;
        std::wstring text(buffer + at, end - at);
        at = end + 1;
        return text;
    };
    std::size_t at = 0;
    const std::wstring first = nextString(at);
    if (first.empty())
        return files;
    // One file: the offset points into the path itself, past its last separator; for several
    // it points past the folder's NUL, at the first name.
    if (fileOffset <= first.size()) {
        files.push_back(first);
        return files;
    }
    // Several: the first string is their folder ("C:\" keeps its separator).
    const std::wstring folder =
        first.back() == L'\\' || first.back() == L'/' ? first : first + L'\\';
    while (at < length) {
        std::wstring name = nextString(at);
        if (name.empty())
            break;
        files.push_back(folder + name);
    }
    return files;
}

namespace {

// Appends what a dialog template holds in WORDs, keeping the words of a DWORD buffer in order.
class TemplateWriter {
public:
    explicit TemplateWriter(std::vector<DWORD>& into) : into(into) {}
    void word(WORD value)
    {
        if (words % 2 == 0)
            into.push_back(0);
        std::memcpy(reinterpret_cast<WORD*>(into.data()) + words, &value, sizeof value);
        ++words;
    }
    void dword(DWORD value)
    {
        word(LOWORD(value));
        word(HIWORD(value));
    }
    void text(const std::wstring& value)
    {
        for (wchar_t c : value)
            word(static_cast<WORD>(c));
        word(0);
    }
    void alignToDword()
    {
        if (words % 2 != 0)
            word(0);
    }

private:
    std::vector<DWORD>& into;
    std::size_t words = 0;
};

} // namespace

FolderButton::FolderButton(const std::wstring& caption)
{
    // A child template without the stc32 placeholder: the dialog puts its own controls above
    // it and this one button in a row below them. Sizes in dialog units.
    constexpr short buttonWidth = 90;
    constexpr short buttonHeight = 14;
    TemplateWriter out(template_);
    out.dword(DS_3DLOOK | DS_CONTROL | WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE); // style
    out.dword(0);                                                                // extended style
    out.word(1);                                                                 // one control
    out.word(0);                                                                 // x
    out.word(0);                                                                 // y
    out.word(static_cast<WORD>(buttonWidth + 12));                               // cx
    out.word(static_cast<WORD>(buttonHeight + 6));                               // cy
    out.word(0);                                                                 // no menu
    out.word(0); // the default class
    out.word(0); // no title
    out.alignToDword();
    out.dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    out.dword(0);
    out.word(6);
    out.word(2);
    out.word(static_cast<WORD>(buttonWidth));
    out.word(static_cast<WORD>(buttonHeight));
    out.word(static_cast<WORD>(buttonId));
    out.word(0xFFFF);
    out.word(0x0080); // a button
    out.text(caption);
    out.word(0); // no creation data
}

void FolderButton::attach(OPENFILENAMEW& open)
{
    folder_.reset();
    open.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
    open.hInstance = reinterpret_cast<HINSTANCE>(template_.data());
    open.lpfnHook = hook;
    open.lCustData = reinterpret_cast<LPARAM>(this);
}

UINT_PTR CALLBACK FolderButton::hook(HWND child, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* open = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        SetWindowLongPtrW(child, GWLP_USERDATA, open->lCustData);
        // In the dialog's own font, not the system's.
        if (HWND button = GetDlgItem(child, buttonId))
            SendMessageW(button, WM_SETFONT,
                         static_cast<WPARAM>(SendMessageW(GetParent(child), WM_GETFONT, 0, 0)),
                         TRUE);
        return TRUE;
    }
    // The name box keeps the keyboard the dialog gives it, whatever this button's place in the
    // order of the Tab key.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE) {
        HWND dialog = GetParent(child);
        HWND name = GetDlgItem(dialog, cmb13);
        if (!name)
            name = GetDlgItem(dialog, edt1);
        if (name)
            SetFocus(name);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == buttonId && HIWORD(wParam) == BN_CLICKED) {
        auto* self = reinterpret_cast<FolderButton*>(GetWindowLongPtrW(child, GWLP_USERDATA));
        HWND dialog = GetParent(child);
        std::wstring folder(32768, L'\0');
        const LRESULT length = SendMessageW(dialog, CDM_GETFOLDERPATH, folder.size(),
                                            reinterpret_cast<LPARAM>(folder.data()));
        if (self && length > 1) {
            folder.resize(static_cast<std::size_t>(length) - 1);
            self->folder_ = std::move(folder);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        }
        return TRUE;
    }
    return FALSE;
}

} // namespace skyvane::gui::win32
