#include "gui/win32/layout.h"

#include "core/twips.h"

#include <cmath>

namespace skyvane::gui::win32 {

namespace {

// Windows 10's per-monitor calls, looked up where they exist so the program still starts on
// older systems (at the system's dpi).
template <typename Function> Function user32(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

} // namespace

int pixels(int twips, UINT dpi)
{
    return core::pixels(twips, static_cast<int>(dpi));
}

UINT dpiOf(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = user32<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window)
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

SIZE outerSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi)
{
    RECT rect{0, 0, pixels(width, dpi), pixels(height, dpi)};
    using AdjustFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32<AdjustFunction>("AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

Layout::~Layout()
{
    for (const Made& made : fonts_)
        DeleteObject(made.font);
}

HWND Layout::add(HWND control, Twips at, const DrawnFont& font)
{
    items_.push_back({control, at, font});
    return control;
}

HFONT Layout::font(const DrawnFont& drawn, UINT dpi)
{
    for (const Made& made : fonts_)
        if (made.dpi == dpi && made.drawn.points == drawn.points && made.drawn.bold == drawn.bold &&
            made.drawn.italic == drawn.italic && std::wstring(made.drawn.face) == drawn.face)
            return made.font;
    const int height = -static_cast<int>(std::lround(drawn.points * dpi / 72.0));
    HFONT font = CreateFontW(height, 0, 0, 0, drawn.bold ? FW_BOLD : FW_NORMAL, drawn.italic, FALSE,
                             FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                             CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, drawn.face);
    fonts_.push_back({drawn, dpi, font});
    return font;
}

void Layout::apply(UINT dpi)
{
    for (const Item& item : items_) {
        SendMessageW(item.window, WM_SETFONT, reinterpret_cast<WPARAM>(font(item.font, dpi)),
                     FALSE);
        SetWindowPos(item.window, nullptr, pixels(item.at.left, dpi), pixels(item.at.top, dpi),
                     pixels(item.at.width, dpi), pixels(item.at.height, dpi),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Fonts of another dpi are no longer in use.
    for (auto made = fonts_.begin(); made != fonts_.end();) {
        if (made->dpi != dpi) {
            DeleteObject(made->font);
            made = fonts_.erase(made);
        } else {
            ++made;
        }
    }
    for (const Item& item : items_)
        InvalidateRect(item.window, nullptr, TRUE);
}

HWND makeControl(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                 DWORD exStyle, int id)
{
    return CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                           0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

} // namespace skyvane::gui::win32
