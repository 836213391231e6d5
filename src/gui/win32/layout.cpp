#include "gui/win32/layout.h"

#include "core/twips.h"
#include "gui/win32/window_procedure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace skyvane::gui::win32 {

namespace {

// Windows 10's per-monitor calls, looked up where they exist so the program still starts on
// older systems (at the system's dpi).
template <typename Function> Function user32(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int CALLBACK faceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Whether a face is installed with the Latin letters. A drawn face that is missing (the "..."
// button's "Times New Roman MT Extra Bold", an Office font, or a symbol font of that name) is
// drawn in Arial, as the Qt windows draw it in Liberation Sans: the font mapper's own choice for a
// missing face is a thin one, whatever weight is asked.
bool installed(const wchar_t* face)
{
    static std::map<std::wstring, bool> known;
    const auto seen = known.find(face);
    if (seen != known.end())
        return seen->second;
    LOGFONTW wanted{};
    wanted.lfCharSet = ANSI_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, faceFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return known[face] = found;
}

bool isLabel(HWND control)
{
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"Static") == 0;
}

bool isFrame(HWND control)
{
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"Button") == 0 &&
           (GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

bool holds(const Twips& outer, const Twips& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

// How a static control lays out its text.
UINT labelFormat(HWND label)
{
    const LONG_PTR style = GetWindowLongPtrW(label, GWL_STYLE);
    const LONG_PTR type = style & SS_TYPEMASK;
    UINT format = DT_EXPANDTABS;
    if (type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
        format |= DT_WORDBREAK;
    if (type == SS_CENTER)
        format |= DT_CENTER;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    return format;
}

// Where a label goes at a dpi, from its drawn place. GDI puts every glyph on a whole pixel, so a
// line of text takes a little more room than in the drawing the windows were made for (or in the
// Qt windows, which place glyphs at fractions of a pixel), and a paragraph may need one line
// more than drawn: the label is made as tall as its text needs. A centred label keeps a pixel
// free at each side, since the ink of its first and last glyphs reaches past their place.
RECT labelPlace(HWND label, HFONT font, RECT place)
{
    if (GetWindowLongPtrW(label, GWL_STYLE) & SS_CENTER) {
        place.left += 1;
        place.right -= 1;
    }
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
    HDC dc = GetDC(label);
    const HGDIOBJ old = SelectObject(dc, font);
    RECT needed{0, 0, place.right - place.left, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              labelFormat(label) | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    place.bottom = std::max(place.bottom, place.top + static_cast<LONG>(needed.bottom));
    return place;
}

} // namespace

std::optional<LRESULT> labelColours(WPARAM dc, LPARAM control)
{
    if (!isLabel(reinterpret_cast<HWND>(control)))
        return std::nullopt;
    const auto context = reinterpret_cast<HDC>(dc);
    SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(context, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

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
    HFONT font =
        CreateFontW(height, 0, 0, 0, drawn.bold ? FW_BOLD : FW_NORMAL, drawn.italic, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, installed(drawn.face) ? drawn.face : L"Arial");
    fonts_.push_back({drawn, dpi, font});
    return font;
}

void Layout::apply(UINT dpi)
{
    std::vector<RECT> places;
    places.reserve(items_.size());
    for (const Item& item : items_) {
        HFONT made = font(item.font, dpi);
        SendMessageW(item.window, WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
        RECT place{pixels(item.at.left, dpi), pixels(item.at.top, dpi), 0, 0};
        place.right = place.left + pixels(item.at.width, dpi);
        place.bottom = place.top + pixels(item.at.height, dpi);
        if (isLabel(item.window))
            place = labelPlace(item.window, made, place);
        places.push_back(place);
    }
    // A label that needs a line more than drawn would run over the border of the frame it is
    // drawn in: the frame grows as far as it takes to keep its border (an etched line of two
    // pixels) and a pixel more below the label's text.
    for (std::size_t frame = 0; frame < items_.size(); ++frame) {
        if (!isFrame(items_[frame].window))
            continue;
        const Twips& outer = items_[frame].at;
        for (std::size_t label = 0; label < items_.size(); ++label) {
            if (!isLabel(items_[label].window) || !holds(outer, items_[label].at))
                continue;
            places[frame].bottom = std::max(places[frame].bottom, places[label].bottom + 3);
        }
    }
    for (std::size_t at = 0; at < items_.size(); ++at) {
        const RECT& place = places[at];
        SetWindowPos(items_[at].window, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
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
