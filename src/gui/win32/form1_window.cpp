#include "gui/win32/form1_window.h"

#include "gui/win32/dialog_keys.h"
#include "gui/win32/form2_window.h"
#include "gui/win32/form3_window.h"
#include "gui/win32/form_layout.h"
#include "gui/win32/libraries.h"
#include "gui/win32/message_box.h"
#include "gui/win32/open_many.h"
#include "gui/win32/window_procedure.h"
#include "os/win32/text.h"

#include <algorithm>
#include <vector>

#include <windows.h>

#include <commdlg.h>

namespace skyvane::gui::win32 {

namespace {

using os::win32::narrow;
using os::win32::widen;

constexpr wchar_t className[] = L"SkyvaneForm1";
// Without WS_CLIPCHILDREN: the window paints the background beneath its labels.
constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD exStyle = WS_EX_CONTROLPARENT;
constexpr UINT_PTR timer1 = 1;
// Ends a copy whose session is over, a moment after it answered: sessionEndAfterAnswer after
// WM_ENDSESSION, or sessionEndWait after the user's answer ended it when WM_ENDSESSION never
// comes (the logoff was given up meanwhile: Wine's wineboot does so when its waiting box is
// cancelled), since the answer that ended this copy stands.
constexpr UINT_PTR sessionEndTimer = 2;
constexpr UINT sessionEndWait = 10000;
constexpr UINT sessionEndAfterAnswer = 2000;
// Posted when a typed change was refused, so the message comes after the edit box is done.
constexpr UINT refusedTyping = WM_APP + 1;
// Sent by a control that took a drop of files: the HDROP, and the control.
constexpr UINT filesDropped = WM_APP + 2;
constexpr wchar_t ownProcedure[] = L"SkyvaneControlProcedure";

// The list and the path box hand the files dropped on them to the window, which passes them to
// the rules; everything else is theirs as before.
LRESULT CALLBACK takingDrops(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto own = reinterpret_cast<WNDPROC>(GetPropW(control, ownProcedure));
    if (message == WM_DROPFILES) {
        SendMessageW(GetParent(control), filesDropped, wParam, reinterpret_cast<LPARAM>(control));
        return 0;
    }
    if (message == WM_NCDESTROY) {
        RemovePropW(control, ownProcedure);
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    }
    return own ? CallWindowProcW(own, control, message, wParam, lParam)
               : DefWindowProcW(control, message, wParam, lParam);
}

void takeDropsOn(HWND control)
{
    if (!control || !acceptFiles(control))
        return;
    const LONG_PTR own = GetWindowLongPtrW(control, GWLP_WNDPROC);
    SetPropW(control, ownProcedure, reinterpret_cast<HANDLE>(own));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(takingDrops));
}

// Control ids, by the names of the controls; none is IDOK or IDCANCEL, which the dialog manager
// sends for Return and Escape.
enum Id {
    Command1 = 101,
    Command2,
    Command3,
    Command4,
    Command5,
    Command6,
    Command7,
    Command8,
    Text1 = 201,
    Text3,
    List1 = 301,
    Label2 = 401,
    Label3,
    Label4,
};

int idOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, int> ids[] = {
        {"Command1", Command1}, {"Command2", Command2}, {"Command3", Command3},
        {"Command4", Command4}, {"Command5", Command5}, {"Command6", Command6},
        {"Command7", Command7}, {"Command8", Command8}, {"Text1", Text1},
        {"Text3", Text3},       {"List1", List1},       {"Label2", Label2},
        {"Label3", Label3},     {"Label4", Label4},
    };
    for (const auto& [control, id] : ids)
        if (control == name)
            return id;
    return -1;
}

const core::forms::Window& form()
{
    return core::forms::form1();
}

std::wstring windowText(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

Form1Window::Form1Window(HICON icon, UINT tickMilliseconds) : tick_(tickMilliseconds)
{
    registerDialogClass(className, windowProcedure<Form1Window>, icon);
    const UINT dpi = dpiOf(nullptr);
    const core::forms::Rect& drawn = form().at;
    const SIZE size = outerSize(drawn.width, drawn.height, style, exStyle, dpi);
    window_ = CreateWindowExW(exStyle, className, widen(form().caption).c_str(), style,
                              pixels(drawn.left, dpi), pixels(drawn.top, dpi), size.cx, size.cy,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
}

void Form1Window::adopt(HWND window)
{
    window_ = window;
}

std::optional<LRESULT> Form1Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until the rules are attached, the window is the dialog manager's.
    if (!form_)
        return std::nullopt;
    switch (message) {
    case WM_TIMER:
        if (wParam == timer1)
            form_->timer1Tick();
        else if (wParam == sessionEndTimer)
            ExitProcess(0);
        return 0;
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CLOSE:
        // The core ends the program when it takes the close; otherwise the window stays.
        static_cast<void>(form_->closeRequest());
        return 0;
    case WM_QUERYENDSESSION:
        return queryEndSession(lParam);
    case WM_ENDSESSION:
        // Windows sends it once every program has answered; Wine's wineboot may send it while
        // the question is still open, and then it tells nothing: the answer decides.
        if (endingSession_)
            return 0;
        if (visible_)
            ShutdownBlockReasonDestroy(window_);
        // The session goes on when another program refused; an answer that ended this copy
        // stands. The end comes a moment after this returns: the system ends a copy whose
        // session is over by itself, and a copy that ended inside this message would leave its
        // answer unread (Wine's wineboot then takes the next program's answer as given).
        if (wParam || endWhenSessionEnds_)
            SetTimer(window_, sessionEndTimer, sessionEndAfterAnswer, nullptr);
        return 0;
    case refusedTyping:
        form_->typedNotRepresentable();
        return 0;
    case filesDropped:
        dropped(reinterpret_cast<HDROP>(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_DPICHANGED: {
        const UINT dpi = HIWORD(wParam);
        if (controls_)
            controls_->apply(dpi);
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        const SIZE size = outerSize(form().at.width, form().at.height, style, exStyle, dpi);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        return std::nullopt;
    }
}

BOOL Form1Window::queryEndSession(LPARAM reason)
{
    // The answer to the save question is given inside this message: Windows ends the process
    // soon after WM_ENDSESSION, so a save cannot wait for a later message.
    if (visible_)
        ShutdownBlockReasonCreate(window_,
                                  widen(core::Bytes(core::texts::sessionEndReason)).c_str());
    endingSession_ = true;
    // A critical end (a power failure, an update that forces it) waits for no answer.
    const bool agreed = form_->sessionEnding((reason & ENDSESSION_CRITICAL) == 0);
    endingSession_ = false;
    return agreed ? TRUE : FALSE;
}

void Form1Window::command(int id, int code, HWND control)
{
    if (control && (control == text1_ || control == text3_)) {
        if (code == EN_CHANGE)
            edited(control);
        return;
    }
    if (control && control == list1_) {
        if (code == LBN_SELCHANGE)
            form_->list1Select(static_cast<int>(SendMessageW(list1_, LB_GETCURSEL, 0, 0)));
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case Command1:
        form_->pickTarget();
        break;
    case Command2:
        form_->saveAndExit();
        break;
    case Command3:
        form_->cancel();
        break;
    case Command4:
        form_->removePanorama();
        break;
    case Command5:
        form_->addPanorama();
        break;
    case Command6:
        form_->updateNow();
        break;
    case Command7:
        form_->about();
        break;
    case Command8:
        form_->help();
        break;
    default:
        break; // Return and Escape outside a button: the settings window has no default button
    }
}

void Form1Window::edited(HWND box)
{
    if (showing_)
        return;
    std::wstring& last = box == text1_ ? lastText1_ : lastText3_;
    const std::wstring text = windowText(box);
    std::optional<core::Bytes> bytes = narrow(text);
    if (!bytes) {
        setText(box, last);
        SendMessageW(box, EM_SETSEL, last.size(), last.size());
        PostMessageW(window_, refusedTyping, 0, 0);
        return;
    }
    last = text;
    if (box == text1_)
        form_->text1Change(std::move(*bytes));
    else
        form_->text3Change(std::move(*bytes));
}

void Form1Window::setText(HWND box, const std::wstring& text)
{
    if (!box)
        return;
    showing_ = true;
    SetWindowTextW(box, text.c_str());
    showing_ = false;
}

void Form1Window::createControls()
{
    controls_ = std::make_unique<FormLayout>(form(), window_, idOf);
    text1_ = controls_->control("Text1");
    text3_ = controls_->control("Text3");
    list1_ = controls_->control("List1");
    // Text3 takes none: an interval is no file.
    takeDropsOn(list1_);
    takeDropsOn(text1_);
}

void Form1Window::dropped(HDROP drop, HWND onto)
{
    core::Entries names;
    bool notRepresentable = false;
    for (const std::wstring& file : droppedFiles(drop)) {
        if (std::optional<core::Bytes> name = narrow(file))
            names.push_back(std::move(*name));
        else
            notRepresentable = true;
    }
    if (onto == list1_)
        form_->dropOnList(names, notRepresentable);
    else if (onto == text1_)
        form_->dropOnText1(names, notRepresentable);
}

void Form1Window::fitHorizontalExtent()
{
    if (!list1_ || !entries_)
        return;
    HDC dc = GetDC(list1_);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list1_, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (std::size_t index : core::forms::longestEntries(*entries_)) {
        const std::wstring text = widen((*entries_)[index]);
        SIZE size{};
        if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
            widest = std::max(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(list1_, dc);
    // The list box draws each entry a few pixels in from its edge; past the widest, the end of
    // it shows whole. An extent no wider than the list hides the scroll bar.
    const UINT dpi = dpiOf(window_);
    SendMessageW(
        list1_, LB_SETHORIZONTALEXTENT,
        widest > 0 ? static_cast<WPARAM>(widest + MulDiv(6, static_cast<int>(dpi), 96)) : 0, 0);
}

void Form1Window::makeVisible()
{
    if (visible_)
        return;
    visible_ = true;
    initCommonControls();
    createControls();
    const UINT dpi = dpiOf(window_);
    controls_->apply(dpi);
    const core::forms::Rect& drawn = form().at;
    const SIZE size = outerSize(drawn.width, drawn.height, style, exStyle, dpi);
    SetWindowPos(window_, nullptr, pixels(drawn.left, dpi), pixels(drawn.top, dpi), size.cx,
                 size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    setText(text1_, lastText1_);
    setText(text3_, lastText3_);
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    HWND focus = controls_->control(form().focus);
    SetFocus(focus);
    if (focus == text3_)
        SendMessageW(text3_, EM_SETSEL, 0, -1);
}

void Form1Window::setTimerEnabled(bool enabled)
{
    if (enabled)
        SetTimer(window_, timer1, tick_, nullptr);
    else
        KillTimer(window_, timer1);
}

void Form1Window::restartTimer()
{
    // Setting a timer of the same id again starts its interval afresh.
    SetTimer(window_, timer1, tick_, nullptr);
}

void Form1Window::showText1(const core::Bytes& text)
{
    lastText1_ = widen(text);
    setText(text1_, lastText1_);
}

void Form1Window::showText3(const core::Bytes& text)
{
    lastText3_ = widen(text);
    setText(text3_, lastText3_);
}

void Form1Window::showEntries(const core::Entries& entries)
{
    entries_ = &entries;
    if (!list1_)
        return;
    SendMessageW(list1_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list1_, LB_RESETCONTENT, 0, 0);
    for (const core::Bytes& entry : entries)
        SendMessageW(list1_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(entry).c_str()));
    SendMessageW(list1_, WM_SETREDRAW, TRUE, 0);
    // Once redrawn again: a list box that does not redraw leaves its scroll bar as it was.
    fitHorizontalExtent();
    InvalidateRect(list1_, nullptr, TRUE);
}

void Form1Window::insertEntry(std::size_t index, const core::Bytes& entry)
{
    if (!list1_)
        return;
    SendMessageW(list1_, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(widen(entry).c_str()));
    fitHorizontalExtent();
}

void Form1Window::removeEntry(std::size_t index)
{
    if (!list1_)
        return;
    SendMessageW(list1_, LB_DELETESTRING, index, 0);
    fitHorizontalExtent();
}

void Form1Window::selectEntry(int index)
{
    if (list1_)
        SendMessageW(list1_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

core::Answer Form1Window::messageBox(const core::Bytes& prompt, core::MessageStyle style,
                                     const core::Bytes& title)
{
    const UINT type =
        style == core::MessageStyle::YesNoCancelQuestion ? MB_YESNOCANCEL | MB_ICONQUESTION : MB_OK;
    // A message of the hidden copy has no window to belong to, and must not take the keyboard
    // from whatever the user is typing into.
    const int answer =
        visible_ ? MessageBoxW(window_, widen(prompt).c_str(), widen(title).c_str(), type)
                 : standAloneMessageBox(widen(prompt).c_str(), widen(title).c_str(), type);
    switch (answer) {
    case IDOK:
        return core::Answer::Ok;
    case IDYES:
        return core::Answer::Yes;
    case IDNO:
        return core::Answer::No;
    default:
        return core::Answer::Cancel;
    }
}

core::Choice Form1Window::showOpen(core::FileDialog& dialog)
{
    // Room for a few thousand names chosen at once; a choice that does not fit is refused by
    // the dialog itself (FNERR_BUFFERTOOSMALL) and taken as cancelled.
    std::vector<wchar_t> name(dialog.many ? 1 << 20 : 32768, L'\0');
    const std::wstring initial = widen(dialog.fileName);
    initial.copy(name.data(), std::min(initial.size(), name.size() - 1));
    std::wstring filter = widen(dialog.filterName);
    filter += L'\0';
    filter += widen(dialog.filterPattern);
    filter += L'\0';
    const std::wstring title = widen(dialog.title);

    OPENFILENAMEW open{};
    open.lStructSize = sizeof open;
    open.hwndOwner = visible_ ? window_ : nullptr;
    open.lpstrFilter = filter.c_str();
    open.nFilterIndex = 1;
    open.lpstrFile = name.data();
    open.nMaxFile = static_cast<DWORD>(name.size());
    open.lpstrTitle = title.c_str();
    // No OFN_FILEMUSTEXIST: the target may not exist yet.
    open.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    FolderButton folderButton(widen(core::Bytes(core::texts::chooseFolderButton)));
    if (dialog.many) {
        open.Flags |= OFN_ALLOWMULTISELECT;
        folderButton.attach(open);
    }
    const BOOL chosen = openFileName(&open);
    std::vector<std::wstring> files;
    if (chosen && dialog.many)
        files = chosenFiles(name.data(), name.size(), open.nFileOffset);
    else if (chosen)
        files.emplace_back(name.data());
    else if (dialog.many && folderButton.folder())
        files.push_back(*folderButton.folder());
    if (files.empty())
        return core::Choice::Cancelled;
    core::Entries names;
    for (const std::wstring& file : files) {
        std::optional<core::Bytes> narrowed = narrow(file);
        if (!narrowed)
            return core::Choice::NotRepresentable;
        names.push_back(std::move(*narrowed));
    }
    dialog.fileName = names.front();
    if (dialog.many)
        dialog.fileNames = std::move(names);
    return core::Choice::Chosen;
}

void Form1Window::showHelp()
{
    Form3Window(window_).runModal();
}

void Form1Window::showAbout()
{
    Form2Window(window_).runModal();
}

void Form1Window::endNow()
{
    // Inside WM_QUERYENDSESSION the answer must reach Windows first; the end follows at
    // WM_ENDSESSION.
    if (endingSession_) {
        endWhenSessionEnds_ = true;
        SetTimer(window_, sessionEndTimer, sessionEndWait, nullptr);
        return;
    }
    ExitProcess(0);
}

} // namespace skyvane::gui::win32
