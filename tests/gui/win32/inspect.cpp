// Looks into the windows of a running skyvane.exe from another process, as a tester with a
// window spy would, and prints what it finds: one line a control, "class id visible left top
// width height text", places in the parent's inner area.
//   inspect controls TITLE      the controls of the top-level window titled TITLE
//   inspect entries TITLE       the entries of its list box, then "selected N"
//   inspect focus TITLE         the id of the control with the keyboard focus
//   inspect inner TITLE         the size of its inner area
//   inspect resize TITLE W H    makes its outer size W x H, then prints its inner size
//   inspect short PATH          the short (8.3) name of PATH
//   inspect foreground          the title of the window that has the keyboard's program
//   inspect pushed TITLE        the id of the button drawn pushed in (Space held on it), or 0
//   inspect extent TITLE        of its list box: "extent E width W scroll S", the horizontal
//                               extent, the inner width and whether the horizontal scroll bar
//                               shows (1) or not (0)
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

namespace {

std::string utf8(const std::wstring& text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                        length, nullptr, nullptr);
    return bytes;
}

std::wstring textOf(HWND window)
{
    wchar_t buffer[4096] = {};
    // WM_GETTEXT is carried across processes; GetWindowText is not, for another's controls.
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK,
                        5000, nullptr);
    return buffer;
}

std::wstring classOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

void printControl(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    std::wstring text = textOf(control);
    for (wchar_t& c : text)
        if (c == L'\n' || c == L'\r')
            c = L' ';
    std::printf("%s %d %d %ld %ld %ld %ld %s\n", utf8(classOf(control)).c_str(),
                GetDlgCtrlID(control), IsWindowVisible(control) ? 1 : 0, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, utf8(text).c_str());
}

BOOL CALLBACK eachChild(HWND control, LPARAM)
{
    printControl(control);
    return TRUE;
}

BOOL CALLBACK findPushed(HWND control, LPARAM found)
{
    DWORD_PTR state = 0;
    if (classOf(control) == L"Button" &&
        SendMessageTimeoutW(control, BM_GETSTATE, 0, 0, SMTO_BLOCK, 5000, &state) &&
        (state & BST_PUSHED)) {
        *reinterpret_cast<int*>(found) = GetDlgCtrlID(control);
        return FALSE;
    }
    return TRUE;
}

HWND childOfClass(HWND window, const wchar_t* name)
{
    return FindWindowExW(window, nullptr, name, nullptr);
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc < 2)
        return 2;
    const std::wstring what = argv[1];
    if (what == L"foreground") {
        std::printf("%s\n", utf8(textOf(GetForegroundWindow())).c_str());
        return 0;
    }
    if (argc < 3)
        return 2;
    if (what == L"short") {
        wchar_t name[32768] = {};
        if (!GetShortPathNameW(argv[2], name, 32768))
            return 1;
        std::printf("%s\n", utf8(name).c_str());
        return 0;
    }
    HWND window = FindWindowW(nullptr, argv[2]);
    if (!window) {
        std::fprintf(stderr, "no window titled %s\n", utf8(argv[2]).c_str());
        return 1;
    }
    if (what == L"controls") {
        EnumChildWindows(window, eachChild, 0);
    } else if (what == L"entries") {
        HWND list = childOfClass(window, L"ListBox");
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::vector<wchar_t> text(
                static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1);
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            std::printf("%s\n", utf8(text.data()).c_str());
        }
        std::printf("selected %d\n", static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)));
    } else if (what == L"extent") {
        HWND list = childOfClass(window, L"ListBox");
        DWORD_PTR extent = 0;
        SendMessageTimeoutW(list, LB_GETHORIZONTALEXTENT, 0, 0, SMTO_BLOCK, 5000, &extent);
        RECT inner;
        GetClientRect(list, &inner);
        // A list box shows and hides its bar by the style bit; the bar's own state is not
        // told to other processes under Wine.
        const bool shown = (GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) != 0;
        std::printf("extent %d width %ld scroll %d\n", static_cast<int>(extent), inner.right,
                    shown ? 1 : 0);
    } else if (what == L"focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
        std::printf("%d\n", info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0);
    } else if (what == L"pushed") {
        int found = 0;
        EnumChildWindows(window, findPushed, reinterpret_cast<LPARAM>(&found));
        std::printf("%d\n", found);
    } else if (what == L"inner" || (what == L"resize" && argc == 5)) {
        if (what == L"resize")
            SetWindowPos(window, nullptr, 0, 0, _wtoi(argv[3]), _wtoi(argv[4]),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT inner;
        GetClientRect(window, &inner);
        std::printf("%ld %ld\n", inner.right, inner.bottom);
    } else {
        return 2;
    }
    return 0;
}
