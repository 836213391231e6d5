// The Win32 windows held against the core's description of them, in the test's own process:
// each control made of its kind, at its place, in its font, with its caption, style and place
// in the Tab key's order, and the windows where they are drawn. Runs under Wine on an X server.
#include "core/form1.h"
#include "core/forms.h"
#include "core/twips.h"
#include "gui/win32/form1_window.h"
#include "gui/win32/form2_window.h"
#include "gui/win32/form3_window.h"
#include "gui/win32/libraries.h"
#include "memory_system.h"
#include "os/win32/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <oleacc.h>
#include <string>

#include <windows.h>

#include <commctrl.h>

using namespace skyvane;
namespace forms = core::forms;

namespace {

std::wstring wide(const core::Bytes& bytes)
{
    return os::win32::widen(bytes);
}

std::string narrow(const std::wstring& text)
{
    return os::win32::narrow(text).value_or("(not in the code page)");
}

std::wstring classOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring textOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

const wchar_t* classFor(forms::Kind kind)
{
    switch (kind) {
    case forms::Kind::Label:
        return L"Static";
    case forms::Kind::Frame:
    case forms::Kind::Button:
        return L"Button";
    case forms::Kind::TextBox:
        return L"Edit";
    case forms::Kind::ListBox:
        return L"ListBox";
    case forms::Kind::Tabs:
        return WC_TABCONTROLW;
    }
    return L"";
}

// Where a control is drawn from the window's inner area: its place from its container's
// corner, plus the container's own, up to the window.
forms::Rect inWindow(const forms::Window& form, const forms::Control& control)
{
    forms::Rect at = control.at;
    for (const forms::Control* in = form.control(control.in); in; in = form.control(in->in)) {
        at.left += in->at.left;
        at.top += in->at.top;
    }
    return at;
}

// The tab a control is shown on, through its containers; -1 on none.
int pageOf(const forms::Window& form, const forms::Control& control)
{
    for (const forms::Control* c = &control; c; c = form.control(c->in)) {
        const forms::Control* in = form.control(c->in);
        if (in && in->kind == forms::Kind::Tabs)
            return c->page;
    }
    return -1;
}

// What a screen reader reads of a control through MSAA: its name and description.
std::pair<std::string, std::string> spoken(HWND control)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return {"(no accessible object)", {}};
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    const auto read = [&](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
        BSTR words = nullptr;
        std::string text;
        if (SUCCEEDED((accessible->*get)(self, &words)) && words)
            text = narrow(words);
        SysFreeString(words);
        return text;
    };
    std::pair<std::string, std::string> said{read(&IAccessible::get_accName),
                                             read(&IAccessible::get_accDescription)};
    accessible->Release();
    return said;
}

using ControlOf = std::function<HWND(std::string_view)>;

// The screen's dots per inch, at which the windows are laid out (one monitor under Wine).
int dpiOf(HWND)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The face that Windows' font mapper gives for a font.
std::wstring selectedFace(HFONT font)
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return face;
}

// Arial of the same size and style as a font; it lives as long as the program.
HFONT arial(LOGFONTW font)
{
    lstrcpynW(font.lfFaceName, L"Arial", LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// The size the text of a label or button needs, laid out as the control lays it out, in the
// control's own font: a label wraps at its width (unless it is one line), a button's caption
// is one line.
SIZE needed(HWND control, int width)
{
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    UINT format = DT_CALCRECT | DT_EXPANDTABS;
    if (classOf(control) == L"Static") {
        const LONG_PTR type = style & SS_TYPEMASK;
        if (type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
            format |= DT_WORDBREAK;
        if (type == SS_CENTER)
            format |= DT_CENTER;
        if (style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
    } else {
        format |= DT_SINGLELINE | DT_CENTER;
    }
    const std::wstring text = textOf(control);
    HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT rect{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), -1, &rect, format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Every label's and button's text fits its control, and no control above a label in the
// order of drawing covers the text it shows.
void expectTextsWhole(const forms::Window& form, const ControlOf& controlOf)
{
    SCOPED_TRACE(std::string(form.name));
    const int dpi = dpiOf(controlOf(form.focus));
    for (const forms::Control& control : form.controls) {
        if (control.kind != forms::Kind::Label && control.kind != forms::Kind::Button)
            continue;
        SCOPED_TRACE(std::string(control.name) + ": " + control.caption);
        HWND made = controlOf(control.name);
        RECT inner{};
        GetClientRect(made, &inner);
        const SIZE text = needed(made, inner.right);
        EXPECT_LE(text.cx, inner.right) << "wider than its control";
        EXPECT_LE(text.cy, inner.bottom) << "taller than its control";
        if (control.kind == forms::Kind::Label) {
            // No taller than drawn, or than its text needs.
            EXPECT_EQ(inner.bottom,
                      std::max<LONG>(core::pixels(inWindow(form, control).height, dpi), text.cy));
            // A centred label's lines keep a pixel free at each side of its drawn place.
            if (control.align == forms::Align::Centre) {
                EXPECT_LE(text.cx + 2, core::pixels(control.at.width, dpi));
            }
            // Its text lies within the frame that holds it, clear of the frame's border (an
            // etched line of two pixels), and the frame within the page of its tabs.
            const forms::Control* in = form.control(control.in);
            if (in && in->kind == forms::Kind::Frame) {
                RECT label{}, frame{};
                GetWindowRect(made, &label);
                GetWindowRect(controlOf(in->name), &frame);
                EXPECT_GE(label.left, frame.left + 2) << "left of its frame";
                EXPECT_LE(label.right, frame.right - 2) << "right of its frame";
                EXPECT_LE(label.top + text.cy, frame.bottom - 2)
                    << "its text ends " << label.top + text.cy - (frame.bottom - 2)
                    << " px below its frame's border";
                const forms::Control* tabs = form.control(in->in);
                if (tabs && tabs->kind == forms::Kind::Tabs) {
                    RECT page{};
                    GetWindowRect(controlOf(tabs->name), &page);
                    SendMessageW(controlOf(tabs->name), TCM_ADJUSTRECT, FALSE,
                                 reinterpret_cast<LPARAM>(&page));
                    EXPECT_LE(frame.bottom, page.bottom)
                        << in->name << " ends " << frame.bottom - page.bottom
                        << " px below the page of " << tabs->name;
                }
            }
        }
    }
}

void expectAsDescribed(HWND window, const forms::Window& form, const ControlOf& controlOf)
{
    SCOPED_TRACE(std::string(form.name));
    const int dpi = dpiOf(window);
    EXPECT_EQ(textOf(window), wide(form.caption));
    RECT inner{};
    GetClientRect(window, &inner);
    EXPECT_EQ(inner.right, core::pixels(form.at.width, dpi));
    EXPECT_EQ(inner.bottom, core::pixels(form.at.height, dpi));

    for (const forms::Control& control : form.controls) {
        SCOPED_TRACE(std::string(control.name));
        HWND made = controlOf(control.name);
        ASSERT_NE(made, nullptr) << "not made";
        EXPECT_EQ(GetParent(made), window);
        EXPECT_EQ(classOf(made), classFor(control.kind));
        const LONG_PTR style = GetWindowLongPtrW(made, GWL_STYLE);
        if (control.kind == forms::Kind::Frame) {
            EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
        }
        if (control.kind == forms::Kind::Button) {
            EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
        }
        EXPECT_EQ((style & WS_TABSTOP) != 0, control.tabIndex >= 0);

        RECT rect{};
        GetWindowRect(made, &rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        const forms::Rect at = inWindow(form, control);
        // A centred label keeps a pixel free at each side, and a label may be taller than
        // drawn where its text needs it (expectTextsWhole holds it to that), and so may the
        // frame that holds it.
        const int inset =
            control.kind == forms::Kind::Label && control.align == forms::Align::Centre;
        EXPECT_EQ(rect.left, core::pixels(at.left, dpi) + inset);
        EXPECT_EQ(rect.top, core::pixels(at.top, dpi));
        EXPECT_EQ(rect.right - rect.left, core::pixels(at.width, dpi) - 2 * inset);
        // A frame grows with a label of its own that does (expectTextsWhole holds it within
        // its tabs).
        if (control.kind == forms::Kind::Label || control.kind == forms::Kind::Frame) {
            EXPECT_GE(rect.bottom - rect.top, core::pixels(at.height, dpi));
        } else {
            EXPECT_EQ(rect.bottom - rect.top, core::pixels(at.height, dpi));
        }

        LOGFONTW font{};
        const auto handle = reinterpret_cast<HFONT>(SendMessageW(made, WM_GETFONT, 0, 0));
        ASSERT_NE(handle, nullptr) << "no font of its own";
        ASSERT_NE(GetObjectW(handle, sizeof font, &font), 0);
        // The drawn face where it is installed, Arial where not.
        const std::wstring face = selectedFace(handle);
        EXPECT_TRUE(face == selectedFace(arial(font)) ||
                    face == wide(core::Bytes(control.font.face)))
            << narrow(face);
        EXPECT_EQ(font.lfHeight, -std::lround(control.font.points * dpi / 72.0));
        EXPECT_EQ(font.lfWeight >= FW_BOLD, control.font.bold);
        EXPECT_EQ(font.lfItalic != 0, control.font.italic);

        if (control.kind == forms::Kind::Label || control.kind == forms::Kind::Button) {
            EXPECT_EQ(narrow(textOf(made)), control.caption);
        }
        if (control.kind == forms::Kind::Label) {
            EXPECT_EQ((style & SS_TYPEMASK) == SS_CENTER, control.align == forms::Align::Centre);
        }
        if (control.kind == forms::Kind::TextBox) {
            EXPECT_EQ((style & ES_CENTER) != 0, control.align == forms::Align::Centre);
        }
        if (control.kind == forms::Kind::Tabs) {
            ASSERT_EQ(SendMessageW(made, TCM_GETITEMCOUNT, 0, 0),
                      static_cast<LRESULT>(control.tabs.size()));
            for (std::size_t tab = 0; tab < control.tabs.size(); ++tab) {
                wchar_t caption[64] = {};
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = caption;
                item.cchTextMax = 64;
                SendMessageW(made, TCM_GETITEMW, tab, reinterpret_cast<LPARAM>(&item));
                EXPECT_EQ(narrow(caption), control.tabs[tab]);
            }
        }
        if (!control.accessibleName.empty() || !control.accessibleDescription.empty()) {
            const auto [name, description] = spoken(made);
            EXPECT_EQ(name, control.accessibleName) << "what a screen reader calls it";
            EXPECT_EQ(description, control.accessibleDescription);
        }
        // What is drawn on a tab other than the first is hidden at the opening.
        EXPECT_EQ((style & WS_VISIBLE) != 0, pageOf(form, control) <= 0);
    }

    // The Tab key, as the dialog manager walks it, from the control that has the focus when
    // the window opens.
    const std::vector<const forms::Control*> order = form.tabOrder();
    HWND at = controlOf(form.focus);
    std::vector<std::string> walked, described;
    const auto first = std::find_if(order.begin(), order.end(),
                                    [&](const forms::Control* c) { return c->name == form.focus; });
    ASSERT_NE(first, order.end());
    for (std::size_t i = 0; i < order.size(); ++i) {
        described.emplace_back(
            order[(static_cast<std::size_t>(first - order.begin()) + i) % order.size()]->name);
        std::string name = "(none)";
        for (const forms::Control* c : order)
            if (controlOf(c->name) == at)
                name = c->name;
        walked.push_back(name);
        at = GetNextDlgTabItem(window, at, FALSE);
    }
    EXPECT_EQ(walked, described);
}

class Win32Forms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        gui::win32::initCommonControls();
        gui::win32::Form2Window::registerClass();
        gui::win32::Form3Window::registerClass(nullptr);
    }

    Win32Forms()
    {
        system.previous = true; // a settings copy, which shows the window
        system.files["/app/skyvane.ini"] = "t\r\n10\r\na\r\n";
        window.attach(rules);
        rules.load();
    }

    test::MemorySystem system;
    gui::win32::Form1Window window{nullptr, 60000};
    core::Form1 rules{window, system};
};

TEST_F(Win32Forms, EachWindowIsLaidOutAsDescribed)
{
    expectAsDescribed(window.window(), forms::form1(),
                      [&](std::string_view name) { return window.control(name); });
    expectTextsWhole(forms::form1(), [&](std::string_view name) { return window.control(name); });
    RECT drawn{};
    GetWindowRect(window.window(), &drawn);
    const int dpi = dpiOf(window.window());
    EXPECT_EQ(drawn.left, core::pixels(forms::form1().at.left, dpi));
    EXPECT_EQ(drawn.top, core::pixels(forms::form1().at.top, dpi));

    // Help and About, with the settings window at its drawn place, open at their own.
    gui::win32::Form2Window about(window.window());
    ShowWindow(about.window(), SW_SHOWNA);
    expectAsDescribed(about.window(), forms::form2(),
                      [&](std::string_view name) { return about.control(name); });
    expectTextsWhole(forms::form2(), [&](std::string_view name) { return about.control(name); });
    gui::win32::Form3Window help(window.window());
    ShowWindow(help.window(), SW_SHOWNA);
    expectAsDescribed(help.window(), forms::form3(),
                      [&](std::string_view name) { return help.control(name); });
    expectTextsWhole(forms::form3(), [&](std::string_view name) { return help.control(name); });
    for (const auto* shown : {static_cast<gui::win32::DialogWindow*>(&about),
                              static_cast<gui::win32::DialogWindow*>(&help)}) {
        RECT at{};
        GetWindowRect(shown->window(), &at);
        const forms::Window& form = shown == &about ? forms::form2() : forms::form3();
        EXPECT_EQ(at.left, core::pixels(form.at.left, dpi)) << form.name;
        EXPECT_EQ(at.top, core::pixels(form.at.top, dpi)) << form.name;
    }
}

// Whether the first line of a label's text shows: some pixel there is dark, as text is, in
// what the window has painted.
bool firstLineShows(HWND window, HWND label)
{
    RECT inner{};
    GetClientRect(label, &inner);
    const SIZE text = needed(label, inner.right);
    HDC dc = GetDC(label);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    POINT corner{
        (GetWindowLongPtrW(label, GWL_STYLE) & SS_CENTER) ? (inner.right - text.cx) / 2 : 0, 0};
    MapWindowPoints(label, window, &corner, 1);
    HDC screen = GetDC(window);
    bool dark = false;
    for (int y = corner.y; y < corner.y + metrics.tmHeight && !dark; ++y)
        for (int x = corner.x; x < corner.x + text.cx && !dark; ++x) {
            const COLORREF pixel = GetPixel(screen, x, y);
            dark = pixel != CLR_INVALID &&
                   GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 200;
        }
    ReleaseDC(window, screen);
    return dark;
}

// Paints a window alone on the screen, and calls check on it.
void painted(HWND window, const std::function<void()>& check)
{
    ShowWindow(window, SW_SHOWNA);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    check();
    ShowWindow(window, SW_HIDE);
}

TEST_F(Win32Forms, NoTextIsPaintedOver)
{
    const auto labelsShow = [](HWND window, const forms::Window& form, const ControlOf& controlOf,
                               int page) {
        for (const forms::Control& control : form.controls)
            if (control.kind == forms::Kind::Label && pageOf(form, control) == page) {
                EXPECT_TRUE(firstLineShows(window, controlOf(control.name)))
                    << form.name << " " << control.name << ": " << control.caption;
            }
    };
    const auto controlOf1 = [&](std::string_view name) { return window.control(name); };
    painted(window.window(), [&] {
        labelsShow(window.window(), forms::form1(), controlOf1, -1);
        // The interval box's left border, as its top one, is the client edge's shadow, also
        // once Label3, which reaches under the box, has painted itself again (as it does when
        // uncovered).
        HWND box = window.control("Text3");
        RedrawWindow(window.control("Label3"), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT at{};
        GetWindowRect(box, &at);
        MapWindowPoints(nullptr, window.window(), reinterpret_cast<POINT*>(&at), 2);
        HDC dc = GetDC(window.window());
        const COLORREF top = GetPixel(dc, (at.left + at.right) / 2, at.top);
        for (int y = at.top + 2; y < at.bottom - 2; ++y)
            EXPECT_EQ(GetPixel(dc, at.left, y), top) << "Text3's left border at row " << y;
        ReleaseDC(window.window(), dc);
    });
    ShowWindow(window.window(), SW_HIDE);
    gui::win32::Form2Window about(window.window());
    painted(about.window(), [&] {
        labelsShow(
            about.window(), forms::form2(),
            [&](std::string_view name) { return about.control(name); }, -1);
    });
    gui::win32::Form3Window help(window.window());
    const auto controlOf3 = [&](std::string_view name) { return help.control(name); };
    for (int page = 0; page < 3; ++page) {
        help.showTab(page);
        painted(help.window(),
                [&] { labelsShow(help.window(), forms::form3(), controlOf3, page); });
    }
}

} // namespace
