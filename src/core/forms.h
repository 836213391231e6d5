#pragma once

#include "core/bytes.h"

#include <string_view>
#include <vector>

// One description of each window of the program, which both front-ends lay out: every control's
// kind, place and size, font, caption, place in the keyboard's order and what a screen reader
// says of it. Places and sizes are in twips (1440 to the inch) from the top left corner of the
// inner area of the window or container that holds the control.
namespace skyvane::core::forms {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Font {
    std::string_view face = "Arial";
    double points = 8;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const Font&, const Font&) = default;
};

enum class Kind {
    Label,
    Frame,   // a frame without caption, which may hold controls
    Button,  // a push button
    TextBox, // one line of text
    ListBox, // one selection at most, unsorted
    Tabs,    // a row of captioned tabs, each showing the controls placed on it
};

enum class Align { Left, Centre };

struct Control {
    std::string_view name;
    Kind kind = Kind::Label;
    Rect at;
    // '&' marks the access key of a button; a label's text is shown as it stands.
    Bytes caption;
    Font font;
    // The frame or tab control that holds it; empty: the window itself.
    std::string_view in;
    // The tab that shows a control held by a tab control.
    int page = -1;
    // Its place in the order the Tab key visits, from 0; -1: the Tab key passes it by.
    int tabIndex = -1;
    Align align = Align::Left;
    // The text breaks into lines at the control's width.
    bool wraps = false;
    // A label: the control that it names, for the keyboard and a screen reader.
    std::string_view labels;
    // What a screen reader says it is; empty: the words of its caption.
    Bytes accessibleName;
    Bytes accessibleDescription;
    // A tab control: the caption of each tab, in order.
    std::vector<Bytes> tabs;
};

enum class Border {
    FixedSingle, // not resizable
    FixedDialog, // not resizable, a dialog's frame, no taskbar entry
    Sizable,
};

struct Window {
    std::string_view name;
    Bytes caption;
    // left, top: where the window is drawn on the screen; width, height: its inner area.
    Rect at;
    Border border = Border::FixedSingle;
    bool minimizeButton = false;
    bool maximizeButton = false;
    // The control that has the keyboard focus when the window opens.
    std::string_view focus;
    std::vector<Control> controls;

    // The control of that name; nullptr when there is none.
    const Control* control(std::string_view controlName) const;
    // The controls in the order the Tab key visits them.
    std::vector<const Control*> tabOrder() const;
};

// The settings window, the About window and the Help window.
const Window& form1();
const Window& form2();
const Window& form3();
// All three, for what is done to each of them.
std::vector<const Window*> all();

// The access key of a caption: the letter after a single '&', lower-cased; 0 when it has none.
char accessKey(std::string_view caption);
// A caption as it reads: without the '&' that marks its access key ("&&" reads as "&").
Bytes words(std::string_view caption);

// The indices of the count longest entries in bytes (all of them in a shorter list), for a list
// that scrolls sideways as far as its widest entry: with 100,000 entries, measuring these few
// in the list's font gives its width at a fraction of measuring every one, and the longest in
// bytes are the widest but for the odd narrow letter.
std::vector<std::size_t> longestEntries(const Entries& entries, std::size_t count = 16);

struct Point {
    int x = 0;
    int y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// Where a window opens beside its owner, in pixels of a screen of dpi: at the offset from the
// owner that the two are drawn at, from where the owner stands now (the top left corner of its
// frame), and moved as little as it takes to lie whole within the work area of the owner's
// screen (where the area is smaller than the window, at its top left corner). frameWidth and
// frameHeight: the window's outer size. Without an owner on the screen, the window opens at its
// own drawn place, measured from origin (the primary monitor's top left corner, as Windows
// measures every place), kept within the work area the same way.
struct Placement {
    Point ownerAt;
    bool ownerShown = false;
    int frameWidth = 0;
    int frameHeight = 0;
    Rect workArea; // pixels
    int dpi = 96;
    Point origin = {};
};
Point placeBeside(const Window& window, const Window& owner, const Placement& placement);

} // namespace skyvane::core::forms
