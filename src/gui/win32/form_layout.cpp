/*
 * Turns a form description into child windows and shows one tab page at a time. The constructor
 * makes each control through make, which also hands its place, size and font to layout_; apply
 * then sets them for a dpi. Places come from inWindow and page membership from pageOf, both
 * climbing the containers by name. The description is held by reference and pointer, so it must
 * outlive the layout.
 */
#include "gui/win32/form_layout.h"

#include "gui/win32/screen_reader.h"
#include "os/win32/text.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <string>

#include <commctrl.h>

namespace skyvane::gui::win32 {

namespace {

using core::forms::Align;
using core::forms::Control;
using core::forms::Kind;

// The faces of the description, which live as long as the program.
const wchar_t* faceOf(std::string_view face)
{
    // The pointers handed out go into DrawnFont and must stay valid. A short string keeps its
    // characters inside itself, so a container that moved its strings while growing would leave
    // earlier pointers dangling.
    static std::deque<std::wstring> faces; // grows without moving what it holds
    const std::wstring wide = os::win32::widen(core::Bytes(face));
    const auto known = std::find(faces.begin(), faces.end(), wide);
    if (known != faces.end())
        return known->c_str();
    return faces.emplace_back(wide).c_str();
}

} // namespace

DrawnFont drawnFont(const core::forms::Font& font)
{
    return {faceOf(font.face), font.points, font.bold, font.italic};
}

FormLayout::FormLayout(const core::forms::Window& form, HWND window, IdOf idOf)
    : form_(form), window_(window)
{
    // The tab stops first, in the order of the Tab key, then the rest as described.
    for (const Control* control : form.tabOrder())
        made_.push_back({control, make(*control, idOf)});
    // The same sign of tabIndex decides in make whether a control gets WS_TABSTOP, so these are
    // passed over by the Tab key.
    for (const Control& control : form.controls)
        if (control.tabIndex < 0)
            made_.push_back({&control, make(control, idOf)});
    // A tab control paints its pages, and a frame its border: whatever is drawn on them lies
    // above them, frames above the tabs, and they leave alone what lies above them
    // (WS_CLIPSIBLINGS), so a frame's border never runs through a label's text.
    for (const Kind beneath : {Kind::Frame, Kind::Tabs})
        for (const Made& made : made_)
            if (made.control->kind == beneath)
                SetWindowPos(made.window, HWND_BOTTOM, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HWND FormLayout::control(std::string_view name) const
{
    for (const Made& made : made_)
        if (made.control->name == name)
            return made.window;
    return nullptr;
}

core::forms::Rect FormLayout::inWindow(const Control& control) const
{
    core::forms::Rect at = control.at;
    // A control's place counts from its container, so each container's corner is added on the way
    // out: a label at left 132, in a frame at 120, in tabs at 48, lies at 300. The climb ends at a
    // container name the form doesn't know; containers must not hold each other in a ring.
    for (const Control* in = form_.control(control.in); in; in = form_.control(in->in)) {
        at.left += in->at.left;
        at.top += in->at.top;
    }
    return at;
}

std::pair<std::string_view, int> FormLayout::pageOf(const Control& control) const
{
    // The page that counts is that of the control lying directly in the tab control. For a label
    // in a frame on a tab, the frame's page is returned and the label's own is not looked at.
    for (const Control* c = &control; c; c = form_.control(c->in)) {
        const Control* in = form_.control(c->in);
        if (in && in->kind == Kind::Tabs)
            return {in->name, c->page};
    }
    return {{}, -1};
}

HWND FormLayout::make(const Control& control, IdOf idOf)
{
    const std::wstring caption = os::win32::widen(control.caption);
    const DWORD tabStop = control.tabIndex >= 0 ? WS_TABSTOP : 0;
    const int id = idOf(control.name);
    HWND made = nullptr;
    switch (control.kind) {
    case Kind::Label: {
        // Centring is tested first, so it wins over wraps; SS_CENTER breaks long lines anyway.
        // SS_LEFTNOWORDWRAP cuts off what runs past the edge.
        const DWORD across = control.align == Align::Centre ? SS_CENTER
                             : control.wraps                ? SS_LEFT
                                                            : SS_LEFTNOWORDWRAP;
        made = makeControl(window_, L"Static", caption, across | SS_NOPREFIX, 0, id);
        break;
    }
    case Kind::Frame:
        made = makeControl(window_, L"Button", L"", BS_GROUPBOX | WS_CLIPSIBLINGS, 0, id);
        break;
    case Kind::Button:
        made = makeControl(window_, L"Button", caption, BS_PUSHBUTTON | tabStop, 0, id);
        break;
    case Kind::TextBox:
        made =
            makeControl(window_, L"Edit", caption,
                        ES_AUTOHSCROLL | tabStop | (control.align == Align::Centre ? ES_CENTER : 0),
                        WS_EX_CLIENTEDGE, id);
        // A line of the settings file may be longer than a box takes by default.
        SendMessageW(made, EM_SETLIMITTEXT, 0, 0);
        break;
    case Kind::ListBox:
        made = makeControl(window_, L"ListBox", L"",
                           LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL |
                               WS_HSCROLL | tabStop,
                           WS_EX_CLIENTEDGE, id);
        break;
    case Kind::Tabs:
        made = makeControl(window_, WC_TABCONTROLW, L"", WS_CLIPSIBLINGS | tabStop, 0, id);
        for (std::size_t tab = 0; tab < control.tabs.size(); ++tab) {
            // Not const, because pszText takes a writable pointer; the tab control copies the text
            // during the message.
            std::wstring text = os::win32::widen(control.tabs[tab]);
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = text.data();
            SendMessageW(made, TCM_INSERTITEMW, tab, reinterpret_cast<LPARAM>(&item));
        }
        break;
    }
    if (!control.accessibleName.empty() || !control.accessibleDescription.empty())
        describeToScreenReaders(made, os::win32::widen(control.accessibleName),
                                os::win32::widen(control.accessibleDescription));
    const core::forms::Rect at = inWindow(control);
    layout_.add(made, {at.left, at.top, at.width, at.height}, drawnFont(control.font));
    return made;
}

void FormLayout::showPage(std::string_view tabs, int page)
{
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so a handler of that notification can call this
    // without looping, and the loop below has to switch the controls itself.
    SendMessageW(control(tabs), TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    for (const Made& made : made_) {
        const auto [on, shownOn] = pageOf(*made.control);
        if (on == tabs)
            ShowWindow(made.window, shownOn == page ? SW_SHOWNA : SW_HIDE);
    }
}

} // namespace skyvane::gui::win32
