#include "core/forms.h"

#include "core/texts.h"
#include "core/twips.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace skyvane::core::forms {

namespace {

Bytes text(std::string_view words)
{
    return Bytes(words);
}

Font points(double size, bool bold = false, bool italic = false)
{
    return {"Arial", size, bold, italic};
}

Window makeForm1()
{
    namespace caption = texts::captions;
    Window w;
    w.name = "Form1";
    w.caption = text(caption::Form1);
    w.at = {1656, 1272, 5736, 3696};
    w.border = Border::FixedSingle;
    w.minimizeButton = true;
    w.focus = "Text3";
    const auto add = [&](std::string_view name, Kind kind, Rect at, std::string_view words,
                         int tabIndex) -> Control& {
        Control& c = w.controls.emplace_back();
        c.name = name;
        c.kind = kind;
        c.at = at;
        c.caption = text(words);
        c.tabIndex = tabIndex;
        return c;
    };
    add("Label2", Kind::Label, {120, 48, 3816, 192}, caption::Label2, -1).labels = "List1";
    Control& list = add("List1", Kind::ListBox, {108, 276, 5484, 1776}, {}, 1);
    list.accessibleName = "Panorama Files";
    list.accessibleDescription = "The bitmaps that updates choose from at random";
    add("Command6", Kind::Button, {96, 2112, 1116, 360}, caption::Command6, 5);
    add("Command7", Kind::Button, {1320, 2112, 1128, 360}, caption::Command7, 3);
    add("Command8", Kind::Button, {2568, 2112, 1128, 360}, caption::Command8, 4);
    add("Command5", Kind::Button, {4572, 2112, 984, 360}, caption::Command5, 6);
    add("Command4", Kind::Button, {4584, 2580, 972, 396}, caption::Command4, 2);
    add("Label4", Kind::Label, {120, 2592, 3840, 216}, caption::Label4, -1).labels = "Text1";
    // A text box is read out by the words of the label that names it.
    add("Text1", Kind::TextBox, {120, 2856, 3840, 288}, {}, 9).accessibleName =
        text(caption::Label4);
    Control& picker = add("Command1", Kind::Button, {4044, 2856, 312, 288}, caption::Command1, 10);
    picker.font = {"Times New Roman MT Extra Bold", 7.8, true, false};
    picker.accessibleName = "Browse for the panorama file";
    picker.accessibleDescription =
        "Opens a file dialog to choose the file that each update replaces";
    add("Label3", Kind::Label, {156, 3360, 1572, 252}, caption::Label3, -1).labels = "Text3";
    Control& interval = add("Text3", Kind::TextBox, {1680, 3324, 732, 300}, {}, 0);
    interval.align = Align::Centre;
    interval.accessibleName = text(caption::Label3);
    add("Command2", Kind::Button, {3168, 3240, 1164, 372}, caption::Command2, 7);
    add("Command3", Kind::Button, {4560, 3240, 1008, 372}, caption::Command3, 8);
    return w;
}

Window makeForm2()
{
    Window w;
    w.name = "Form2";
    w.caption = text(texts::captions::Form2);
    w.at = {2664, 2100, 3660, 3648};
    w.border = Border::FixedDialog;
    w.focus = "Command1";
    const auto label = [&](std::string_view name, std::string_view in, Rect at, Bytes words,
                           Font font) {
        Control& c = w.controls.emplace_back();
        c.name = name;
        c.kind = Kind::Label;
        c.at = at;
        c.caption = std::move(words);
        c.font = font;
        c.in = in;
        c.align = Align::Centre;
        c.wraps = true;
    };
    label("Label3", {}, {84, 12, 3456, 312}, text(texts::aboutTitle), points(12, true));
    label("Label2", {}, {84, 324, 3456, 264}, text(texts::aboutVersion), points(7.8, false, true));
    Control& frame = w.controls.emplace_back();
    frame.name = "Frame1";
    frame.kind = Kind::Frame;
    frame.at = {84, 492, 3480, 2652};
    label("Label1", "Frame1", {24, 144, 3396, 240}, texts::authorCredit(), points(9, false, true));
    label("Label4", "Frame1", {36, 432, 3396, 924}, texts::passingOnNotice(), points(9));
    label("Label5", "Frame1", {24, 1356, 3396, 672}, texts::commentsInvitation(), points(9));
    label("Label6", "Frame1", {96, 1992, 3336, 240}, text(texts::aboutGreeting),
          points(7.8, false, true));
    label("Label7", "Frame1", {96, 2208, 3252, 360}, texts::trademarkNotice(), points(7.2));
    Control& ok = w.controls.emplace_back();
    ok.name = "Command1";
    ok.kind = Kind::Button;
    ok.at = {1200, 3216, 1188, 372};
    ok.caption = text(texts::captions::Form2Command1);
    ok.tabIndex = 0;
    return w;
}

// The names of the labels of Help, by tab and by place from the top.
constexpr std::string_view helpLabelNames[3][9] = {
    {"Label0_1", "Label0_2", "Label0_3", "Label0_4", "Label0_5", "Label0_6"},
    {"Label1_1", "Label1_2", "Label1_3", "Label1_4", "Label1_5", "Label1_6", "Label1_7", "Label1_8",
     "Label1_9"},
    {"Label2_1", "Label2_2", "Label2_3", "Label2_4", "Label2_5", "Label2_6", "Label2_7", "Label2_8",
     "Label2_9"},
};
constexpr std::string_view frameNames[3] = {"Frame1_0", "Frame1_1", "Frame1_2"};

struct HelpLabel {
    Rect at;
    Font font;
    Align align = Align::Left;
};

Window makeForm3()
{
    Window w;
    w.name = "Form3";
    w.caption = text(texts::captions::Form3);
    w.at = {2076, 408, 5256, 6300};
    w.border = Border::Sizable;
    w.minimizeButton = true;
    w.maximizeButton = true;
    // On the tabs, so that the arrow keys turn the pages.
    w.focus = "SSTab1";

    Control& tabs = w.controls.emplace_back();
    tabs.name = "SSTab1";
    tabs.kind = Kind::Tabs;
    tabs.at = {48, 60, 5160, 5784};
    tabs.tabIndex = 0;
    for (const std::string_view caption : texts::helpTabCaptions)
        tabs.tabs.push_back(text(caption));

    // Four labels are drawn lower than their text: the 12-point headings and two bold headings
    // of two lines lose their descenders (the "g" of "program"). They are as tall as their
    // text; what they reach into the label below is the leading above its first line.
    const std::vector<HelpLabel> pages[3] = {
        {
            {{132, 132, 4668, 408}, points(16.2), Align::Centre},
            {{108, 552, 4764, 876}, points(10.2)},
            {{120, 1356, 3852, 252}, points(10.2, true)},
            {{120, 1596, 4752, 1812}, points(9)},
            {{108, 2712, 3852, 252}, points(10.2, true)},
            {{108, 2952, 4728, 2268}, points(9)},
        },
        {
            {{132, 180, 3852, 270}, points(12)},
            {{144, 492, 4332, 372}, points(10.2, true)},
            {{144, 732, 4692, 1116}, points(9)},
            {{144, 1848, 4332, 252}, points(10.2, true)},
            {{144, 2088, 4692, 432}, points(9)},
            {{132, 2496, 468, 240}, points(9, true)},
            {{144, 2508, 4692, 432}, points(9)},
            {{132, 3036, 4572, 252}, points(10.2, true)},
            {{132, 3264, 4692, 1884}, points(9)},
        },
        {
            {{132, 180, 3852, 270}, points(12)},
            {{144, 516, 4668, 495}, points(10.2, true)},
            {{144, 972, 4692, 600}, points(9)},
            {{144, 1608, 4644, 300}, points(10.2, true)},
            {{132, 1908, 4692, 1008}, points(9)},
            {{132, 2916, 4572, 495}, points(10.2, true)},
            {{132, 3408, 4752, 492}, points(9)},
            {{132, 3840, 4740, 492}, points(9)},
            {{132, 4284, 4728, 756}, points(9)},
        },
    };
    for (int page = 0; page < 3; ++page) {
        Control& frame = w.controls.emplace_back();
        frame.name = frameNames[page];
        frame.kind = Kind::Frame;
        frame.at = {120, 312, 4920, page == 0 ? 5256 : 5268};
        frame.in = "SSTab1";
        frame.page = page;
        const std::vector<Bytes> words = texts::helpLabels(static_cast<std::size_t>(page));
        for (std::size_t n = 0; n < pages[page].size() && n < words.size(); ++n) {
            Control& label = w.controls.emplace_back();
            label.name = helpLabelNames[page][n];
            label.kind = Kind::Label;
            label.at = pages[page][n].at;
            label.caption = words[n];
            label.font = pages[page][n].font;
            label.align = pages[page][n].align;
            label.in = frameNames[page];
            label.wraps = true;
        }
    }

    Control& thanks = w.controls.emplace_back();
    thanks.name = "Command1";
    thanks.kind = Kind::Button;
    thanks.at = {3900, 5904, 1332, 372};
    thanks.caption = text(texts::captions::Form3Command1);
    thanks.tabIndex = 1;
    return w;
}

} // namespace

const Control* Window::control(std::string_view controlName) const
{
    for (const Control& c : controls)
        if (c.name == controlName)
            return &c;
    return nullptr;
}

std::vector<const Control*> Window::tabOrder() const
{
    std::vector<const Control*> order;
    for (const Control& c : controls)
        if (c.tabIndex >= 0)
            order.push_back(&c);
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->tabIndex < b->tabIndex; });
    return order;
}

const Window& form1()
{
    static const Window window = makeForm1();
    return window;
}

const Window& form2()
{
    static const Window window = makeForm2();
    return window;
}

const Window& form3()
{
    static const Window window = makeForm3();
    return window;
}

std::vector<const Window*> all()
{
    return {&form1(), &form2(), &form3()};
}

char accessKey(std::string_view caption)
{
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

Bytes words(std::string_view caption)
{
    Bytes read;
    read.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        read += caption[i];
    }
    return read;
}

Point placeBeside(const Window& window, const Window& owner, const Placement& placement)
{
    const int dpi = placement.dpi;
    Point at{placement.origin.x + pixels(window.at.left, dpi),
             placement.origin.y + pixels(window.at.top, dpi)};
    if (placement.ownerShown) {
        // The offset of the two drawn places as each is drawn on the screen, so that with the
        // owner at its own drawn place the window is at exactly its own.
        at.x = placement.ownerAt.x + pixels(window.at.left, dpi) - pixels(owner.at.left, dpi);
        at.y = placement.ownerAt.y + pixels(window.at.top, dpi) - pixels(owner.at.top, dpi);
    }
    const Rect& room = placement.workArea;
    if (room.width > 0 && room.height > 0) {
        at.x = std::max(room.left, std::min(at.x, room.left + room.width - placement.frameWidth));
        at.y = std::max(room.top, std::min(at.y, room.top + room.height - placement.frameHeight));
    }
    return at;
}

std::vector<std::size_t> longestEntries(const Entries& entries, std::size_t count)
{
    // A heap of the longest so far, the shortest of them on top: one pass, no copy of the list.
    std::vector<std::size_t> longest;
    const auto longer = [&entries](std::size_t a, std::size_t b) {
        return entries[a].size() > entries[b].size();
    };
    for (std::size_t i = 0; i < entries.size() && count > 0; ++i) {
        if (longest.size() < count) {
            longest.push_back(i);
            std::push_heap(longest.begin(), longest.end(), longer);
        } else if (entries[i].size() > entries[longest.front()].size()) {
            std::pop_heap(longest.begin(), longest.end(), longer);
            longest.back() = i;
            std::push_heap(longest.begin(), longest.end(), longer);
        }
    }
    return longest;
}

} // namespace skyvane::core::forms
