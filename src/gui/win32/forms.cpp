/*
 * Builds the Help and About dialogs in code, from places and sizes in twips, and runs each one
 * modally over its owner. Each object passes itself to CreateWindowExW; its procedure stores that
 * pointer in the window's user data at WM_NCCREATE and finds the object there for later messages.
 * A Layout holds the drawn places and sets them again for each dpi. registerForms must run before
 * showHelp or showAbout, because both windows are made from the classes it registers.
 */
#include "gui/win32/forms.h"

#include "core/texts.h"
#include "gui/win32/dialog_keys.h"
#include "gui/win32/layout.h"
#include "os/win32/text.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

namespace skyvane::gui::win32 {

namespace {

using os::win32::widen;

constexpr wchar_t helpClass[] = L"SkyvaneForm3";
constexpr wchar_t aboutClass[] = L"SkyvaneForm2";
// Ids need to differ only within one window: thanksId and okId share 101 because they belong to
// different dialogs, while tabsId sits beside thanksId and needs its own.
constexpr int thanksId = 101;
constexpr int okId = 101;
constexpr int tabsId = 102;

// One label before it is made. Its place counts from a corner that makeLabel is given, so the same
// table works inside a frame or directly in the window.
struct Text {
    std::wstring text;
    Twips at;
    DrawnFont font;
    bool centred = false;
};

DrawnFont points(double size, bool bold = false, bool italic = false)
{
    return {L"Arial", size, bold, italic};
}

std::wstring w(const core::Bytes& bytes)
{
    return widen(bytes);
}

// The labels of the Help window's tabs, each from its frame's top left corner.
std::array<std::vector<Text>, 3> helpPages()
{
    // The table below reads fixed indexes without checking: the first tab must supply at least 6
    // texts, and the other two at least 9 each.
    const std::vector<core::Bytes> help[] = {core::texts::helpLabels(0), core::texts::helpLabels(1),
                                             core::texts::helpLabels(2)};
    // Each label's box is left, top, width and height in twips. Boxes may overlap: on the second
    // tab the narrow bold label at 132, 2496 lies over the start of the paragraph at 144, 2508.
    return {{
        {
            {w(help[0][0]), {132, 132, 4668, 408}, points(16.2), true},
            {w(help[0][1]), {108, 552, 4764, 876}, points(10.2)},
            {w(help[0][2]), {120, 1356, 3852, 252}, points(10.2, true)},
            {w(help[0][3]), {120, 1596, 4752, 1812}, points(9)},
            {w(help[0][4]), {108, 2712, 3852, 252}, points(10.2, true)},
            {w(help[0][5]), {108, 2952, 4728, 2268}, points(9)},
        },
        {
            {w(help[1][0]), {132, 180, 3852, 252}, points(12)},
            {w(help[1][1]), {144, 492, 4332, 372}, points(10.2, true)},
            {w(help[1][2]), {144, 732, 4692, 1116}, points(9)},
            {w(help[1][3]), {144, 1848, 4332, 252}, points(10.2, true)},
            {w(help[1][4]), {144, 2088, 4692, 432}, points(9)},
            {w(help[1][5]), {132, 2496, 468, 240}, points(9, true)},
            {w(help[1][6]), {144, 2508, 4692, 432}, points(9)},
            {w(help[1][7]), {132, 3036, 4572, 252}, points(10.2, true)},
            {w(help[1][8]), {132, 3264, 4692, 1884}, points(9)},
        },
        {
            {w(help[2][0]), {132, 180, 3852, 252}, points(12)},
            {w(help[2][1]), {144, 516, 4668, 468}, points(10.2, true)},
            {w(help[2][2]), {144, 972, 4692, 600}, points(9)},
            {w(help[2][3]), {144, 1608, 4644, 300}, points(10.2, true)},
            {w(help[2][4]), {132, 1908, 4692, 1008}, points(9)},
            {w(help[2][5]), {132, 2916, 4572, 456}, points(10.2, true)},
            {w(help[2][6]), {132, 3408, 4752, 492}, points(9)},
            {w(help[2][7]), {132, 3840, 4740, 492}, points(9)},
            {w(help[2][8]), {132, 4284, 4728, 756}, points(9)},
        },
    }};
}

// The offset dx, dy moves the label from its frame's corner to the window's, since its parent is
// the window. SS_NOPREFIX shows an ampersand as it stands instead of underlining the next letter.
HWND makeLabel(HWND parent, Layout& layout, const Text& text, int dx, int dy)
{
    HWND label = makeControl(parent, L"Static", text.text,
                             (text.centred ? SS_CENTER : SS_LEFT) | SS_NOPREFIX, 0, -1);
    return layout.add(label, {dx + text.at.left, dy + text.at.top, text.at.width, text.at.height},
                      text.font);
}

// Help: a sizable window whose tabs take whatever it gains, with Thanks in its bottom right
// corner; it is never made smaller than drawn.
class Help {
public:
    static constexpr DWORD style =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    static constexpr DWORD exStyle = WS_EX_CONTROLPARENT;
    // The inner size as drawn, in twips; outerSize adds the caption and borders. At 96 dpi a pixel
    // is 15 twips, so the height of 6300 is 420 pixels.
    static constexpr int width = 5256, height = 6300;
    static constexpr Twips tabsAt{48, 60, 5160, 5784};
    static constexpr Twips thanksAt{3900, 5904, 1332, 372};

    explicit Help(HWND owner)
    {
        const UINT dpi = dpiOf(owner);
        const SIZE size = outerSize(width, height, style, exStyle, dpi);
        // Messages arrive before this call returns, while tabs_ is still null and dpi_ still 96;
        // fit checks tabs_ for that reason.
        window_ = CreateWindowExW(exStyle, helpClass,
                                  w(core::Bytes(core::texts::captions::Form3)).c_str(), style,
                                  pixels(2076, dpi), pixels(408, dpi), size.cx, size.cy, owner,
                                  nullptr, GetModuleHandleW(nullptr), this);
        tabs_ = makeControl(window_, WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS, 0, tabsId);

        for (int tab = 0; tab < 3; ++tab) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            std::wstring caption = w(core::Bytes(core::texts::helpTabCaptions[tab]));
            item.pszText = caption.data();
            SendMessageW(tabs_, TCM_INSERTITEMW, tab, reinterpret_cast<LPARAM>(&item));
        }
        thanks_ = fixed_.add(makeControl(window_, L"Button",
                                         w(core::Bytes(core::texts::captions::Form3Command1)),
                                         BS_PUSHBUTTON | WS_TABSTOP, 0, thanksId),
                             thanksAt);
        const auto pages = helpPages();
        for (int tab = 0; tab < 3; ++tab) {
            // The frame of each tab lies at 120, 312 of the tabbed container.
            const int dx = tabsAt.left + 120, dy = tabsAt.top + 312;
            // Here dx is 48 + 120 = 168 and dy is 60 + 312 = 372, so the first label's 132, 132
            // lies at 300, 504 in the window. The frame is a sibling of its labels, not their
            // parent; hiding it would leave them showing, so pages_ lists them all.
            HWND frame = makeControl(window_, L"Button", L"", BS_GROUPBOX, 0, -1);
            pages_[tab].push_back(fixed_.add(frame, {dx, dy, 4920, tab == 0 ? 5256 : 5268}));
            for (const Text& text : pages[tab])
                pages_[tab].push_back(makeLabel(window_, fixed_, text, dx, dy));
        }
        fixed_.add(tabs_, tabsAt);
        // Set before anything can resize the window, because fit and the least size are reckoned
        // with it.
        dpi_ = dpi;
        fixed_.apply(dpi);
        // The tab control paints its whole page, so it must lie beneath the frames and labels;
        // WS_CLIPSIBLINGS then keeps it from painting over them.
        SetWindowPos(tabs_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        showTab(0);
    }

    HWND window() const { return window_; }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The pointer is stored here because creation goes on to send messages that need it.
        // WM_NCCREATE itself still goes on to DefDlgProcW: an answer of 0 would stop the window
        // from being made.
        if (message == WM_NCCREATE) {
            auto* help =
                static_cast<Help*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            help->window_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(help));
        }
        // Null for messages that come before WM_NCCREATE, such as the first WM_GETMINMAXINFO;
        // DefDlgProcW takes those.
        auto* self = reinterpret_cast<Help*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && self->window_ == window)
            if (std::optional<LRESULT> handled = self->handle(message, wParam, lParam))
                return *handled;
        return DefDlgProcW(window, message, wParam, lParam);
    }

private:
    std::optional<LRESULT> handle(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_COMMAND:
            // IDCANCEL is what the dialog manager sends for Escape.
            if (LOWORD(wParam) == thanksId || LOWORD(wParam) == IDCANCEL)
                closeModal(window_);
            return 0;
        case WM_CLOSE:
            closeModal(window_);
            return 0;
        case WM_NOTIFY:
            // By the time TCN_SELCHANGE comes the selection has moved, so TCM_GETCURSEL gives the
            // new tab. Other notifications get 0 too, which for TCN_SELCHANGING lets the change go
            // on.
            if (reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE)
                showTab(static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)));
            return 0;
        case WM_GETMINMAXINFO: {
            // ptMinTrackSize is an outer size, so the drawn inner size is converted first, at the
            // dpi the window has now.
            const SIZE least = outerSize(width, height, style, exStyle, dpi_);
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {least.cx, least.cy};
            return 0;
        }
        case WM_SIZE:
            fit(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_DPICHANGED: {
            // The order matters: SetWindowPos sends WM_SIZE before it returns, and fit must then
            // find the new dpi. Applying the layout puts the tabs and Thanks back at their drawn
            // places, and fit adds the extra room again. The suggested size is taken whole, since
            // the user may have enlarged the window.
            dpi_ = HIWORD(wParam);
            fixed_.apply(dpi_);
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            return std::nullopt;
        }
    }

    // What the window has beyond its drawn size goes to the tabs; Thanks keeps its distance
    // from the bottom right corner.
    void fit(int innerWidth, int innerHeight)
    {
        // The tabs don't exist yet while the window is being created, and a minimised window
        // reports a width of 0.
        if (!tabs_ || innerWidth == 0)
            return;
        // At 96 dpi, 50 extra pixels across widen the tabs from 344 to 394 and move Thanks from
        // 260 to 310. A window smaller than drawn counts as having nothing extra, so the controls
        // don't shrink.
        const int extraX = std::max(0, innerWidth - pixels(width, dpi_));
        const int extraY = std::max(0, innerHeight - pixels(height, dpi_));
        SetWindowPos(tabs_, nullptr, 0, 0, pixels(tabsAt.width, dpi_) + extraX,
                     pixels(tabsAt.height, dpi_) + extraY,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(thanks_, nullptr, pixels(thanksAt.left, dpi_) + extraX,
                     pixels(thanksAt.top, dpi_) + extraY, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(window_, nullptr, TRUE);
    }

    void showTab(int shown)
    {
        // This sends no TCN_SELCHANGE, so the pages are switched here, for a click and for the
        // first showing alike.
        SendMessageW(tabs_, TCM_SETCURSEL, shown, 0);
        for (int tab = 0; tab < 3; ++tab)
            for (HWND control : pages_[tab])
                ShowWindow(control, tab == shown ? SW_SHOWNA : SW_HIDE);
    }

    HWND window_ = nullptr;
    HWND tabs_ = nullptr;
    HWND thanks_ = nullptr;
    // For each tab, its frame and then its labels: what showTab shows or hides together.
    std::array<std::vector<HWND>, 3> pages_;
    // Holds the drawn places only; the room gained by resizing is added by fit and is not kept
    // here.
    Layout fixed_;
    UINT dpi_ = 96;
};

// About: a fixed dialog with centred labels, owned by the settings window, so it has no
// taskbar entry.
class About {
public:
    static constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    static constexpr DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    static constexpr int width = 3660, height = 3648;

    // Makes the controls first and places them all at the end, since the layout is told the dpi
    // only by apply.
    explicit About(HWND owner)
    {
        const UINT dpi = dpiOf(owner);
        const SIZE size = outerSize(width, height, style, exStyle, dpi);
        window_ = CreateWindowExW(exStyle, aboutClass,
                                  w(core::Bytes(core::texts::captions::Form2)).c_str(), style,
                                  pixels(2664, dpi), pixels(2100, dpi), size.cx, size.cy, owner,
                                  nullptr, GetModuleHandleW(nullptr), this);
        using namespace core::texts;
        layout_.add(makeControl(window_, L"Button",
                                w(core::Bytes(core::texts::captions::Form2Command1)),
                                BS_PUSHBUTTON | WS_TABSTOP, 0, okId),
                    {1200, 3216, 1188, 372});
        makeLabel(
            window_, layout_,
            {w(core::Bytes(core::texts::aboutTitle)), {84, 12, 3456, 312}, points(12, true), true},
            0, 0);
        makeLabel(window_, layout_,
                  {w(core::Bytes(core::texts::aboutVersion)),
                   {84, 324, 3456, 264},
                   points(7.8, false, true),
                   true},
                  0, 0);
        // The corner of the frame made below. The labels of inFrame count from it, so the first,
        // at 24, 144, lies at 108, 636 in the window.
        const int dx = 84, dy = 492;
        const Text inFrame[] = {
            {w(authorCredit()), {24, 144, 3396, 240}, points(9, false, true), true},
            {w(passingOnNotice()), {36, 432, 3396, 924}, points(9), true},
            {w(commentsInvitation()), {24, 1356, 3396, 672}, points(9), true},
            {w(core::Bytes(core::texts::aboutGreeting)),
             {96, 1992, 3336, 240},
             points(7.8, false, true),
             true},
            {w(trademarkNotice()), {96, 2208, 3252, 360}, points(7.2), true},
        };
        for (const Text& text : inFrame)
            makeLabel(window_, layout_, text, dx, dy);
        // The frame ends at 492 + 2652 = 3144, which leaves 72 twips above the OK button at 3216.
        // A taller frame would need the button and the window's height moved with it.
        layout_.add(makeControl(window_, L"Button", L"", BS_GROUPBOX, 0, -1), {dx, dy, 3480, 2652});
        layout_.apply(dpi);
    }

    HWND window() const { return window_; }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Stored during creation, so that later messages find the object; messages before this one
        // see a null pointer and go to DefDlgProcW.
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(
                                  reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<About*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) {
            switch (message) {
            case WM_COMMAND:
                // IDOK and IDCANCEL come from the dialog manager for Return and Escape; the button
                // has its own id, so all three are tested.
                if (LOWORD(wParam) == okId || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)
                    closeModal(window);
                return 0;
            case WM_CLOSE:
                closeModal(window);
                return 0;
            case WM_DPICHANGED: {
                self->layout_.apply(HIWORD(wParam));
                // The dialog can't be resized, so its size is worked out afresh from the drawn
                // one, and only the position is taken from the suggestion.
                const SIZE size = outerSize(width, height, style, exStyle, HIWORD(wParam));
                const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(window, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                return 0;
            }
            default:
                break;
            }
        }
        return DefDlgProcW(window, message, wParam, lParam);
    }

private:
    HWND window_ = nullptr;
    Layout layout_;
};

} // namespace

// The class names must match those the constructors pass to CreateWindowExW.
void registerForms(HICON icon)
{
    registerDialogClass(helpClass, Help::procedure, icon);
    registerDialogClass(aboutClass, About::procedure, nullptr);
}

void showHelp(HWND owner)
{
    // The window's user data points at this local object, so it has to stay in scope until
    // runModal returns.
    Help help(owner);
    runModal(owner, help.window(), GetDlgItem(help.window(), thanksId));
}

void showAbout(HWND owner)
{
    // Kept in a named variable for the same reason as in showHelp: the procedure reaches layout_
    // through it while the dialog is open.
    About about(owner);
    runModal(owner, about.window(), GetDlgItem(about.window(), okId));
}

} // namespace skyvane::gui::win32
