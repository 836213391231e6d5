#include "gui/win32/libraries.h"

#include <commctrl.h>

namespace skyvane::gui::win32 {

namespace {

template <typename Call> Call lookUp(const wchar_t* library, const char* name)
{
    // The module is never freed, because the returned pointer is good only while the library stays
    // mapped.
    HMODULE module = LoadLibraryW(library);
    return module ? reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace

void initCommonControls()
{
    static const bool done = [] {
        using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
        const Init init = lookUp<Init>(L"comctl32.dll", "InitCommonControlsEx");
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
        return init && init(&controls);
    }();
    static_cast<void>(done);
}

BOOL openFileName(OPENFILENAMEW* open)
{
    using Open = BOOL(WINAPI*)(OPENFILENAMEW*);
    static const Open call = lookUp<Open>(L"comdlg32.dll", "GetOpenFileNameW");
    return call ? call(open) : FALSE;
}

namespace {

HMODULE shell()
{
    static const HMODULE module = LoadLibraryW(L"shell32.dll");
    return module;
}

template <typename Call> Call fromShell(const char* name)
{
    HMODULE module = shell();
    return module ? reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace

bool acceptFiles(HWND window)
{
    using Accept = void(WINAPI*)(HWND, BOOL);
    static const Accept call = fromShell<Accept>("DragAcceptFiles");
    if (!call)
        return false;
    call(window, TRUE);
    return true;
}

std::vector<std::wstring> droppedFiles(HDROP drop)
{
    using Query = UINT(WINAPI*)(HDROP, UINT, LPWSTR, UINT);
    using Finish = void(WINAPI*)(HDROP);
    static const Query query = fromShell<Query>("DragQueryFileW");
    static const Finish finish = fromShell<Finish>("DragFinish");
    std::vector<std::wstring> files;
    if (!query || !finish)
        return files;
    const UINT count = query(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = query(drop, i, nullptr, 0);
        std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
        name.resize(query(drop, i, name.data(), length + 1));
        if (!name.empty())
            files.push_back(std::move(name));
    }
    finish(drop);
    return files;
}

} // namespace skyvane::gui::win32
