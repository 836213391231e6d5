/*
 * Resolves single functions of system libraries by name at their first use and keeps each result
 * in a function-local static, so a failed lookup is not tried again.
 */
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

} // namespace skyvane::gui::win32
