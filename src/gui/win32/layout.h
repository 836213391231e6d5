#pragma once

#include <string>
#include <vector>

#include <windows.h>

// Places drawn in twips (1440 to the inch) turned into pixels at a window's dpi: the windows
// are laid out again, fonts and all, when they move to a screen of another dpi.
namespace skyvane::gui::win32 {

struct Twips {
    int left, top, width, height;
};

struct DrawnFont {
    const wchar_t* face;
    double points;
    bool bold = false;
    bool italic = false;
};

inline constexpr DrawnFont arial{L"Arial", 8};

int pixels(int twips, UINT dpi);
// The dpi of the screen the window is on (per-monitor where Windows tells it).
UINT dpiOf(HWND window);
// The outer size of a window whose inner area is width x height twips.
SIZE outerSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

class Layout {
public:
    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout();

    // Adds a control with its drawn place and font.
    HWND add(HWND control, Twips at, const DrawnFont& font = arial);
    // Moves every control to its place at dpi and gives it its font at that size.
    void apply(UINT dpi);
    HFONT font(const DrawnFont& drawn, UINT dpi);

private:
    struct Item {
        HWND window;
        Twips at;
        DrawnFont font;
    };
    struct Made {
        DrawnFont drawn;
        UINT dpi;
        HFONT font;
    };
    std::vector<Item> items_;
    std::vector<Made> fonts_;
};

// A child control of parent: a class name, its text, styles and an id.
HWND makeControl(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                 DWORD exStyle, int id);

} // namespace skyvane::gui::win32
