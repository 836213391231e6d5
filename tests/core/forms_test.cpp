#include "core/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace skyvane::core;
using forms::Kind;

namespace {

// What a front-end can lay out without guessing: containers that exist and come first, every
// control inside its container, the Tab key's order whole, one control for each access key,
// and nothing a screen reader would have to read without a name.
TEST(Forms, EachDescriptionHoldsTogether)
{
    for (const forms::Window* form : forms::all()) {
        SCOPED_TRACE(std::string(form->name));
        std::set<std::string> before;
        std::set<char> keys;
        for (const forms::Control& control : form->controls) {
            SCOPED_TRACE(std::string(control.name));
            EXPECT_TRUE(before.insert(std::string(control.name)).second) << "named twice";

            forms::Rect room{0, 0, form->at.width, form->at.height};
            if (!control.in.empty()) {
                ASSERT_TRUE(before.count(std::string(control.in)))
                    << "its container comes later or not at all";
                const forms::Control& container = *form->control(control.in);
                ASSERT_TRUE(container.kind == Kind::Frame || container.kind == Kind::Tabs);
                if (container.kind == Kind::Tabs) {
                    EXPECT_GE(control.page, 0);
                    EXPECT_LT(control.page, static_cast<int>(container.tabs.size()));
                }
                room = {0, 0, container.at.width, container.at.height};
            }
            EXPECT_GE(control.at.left, room.left);
            EXPECT_GE(control.at.top, room.top);
            EXPECT_GT(control.at.width, 0);
            EXPECT_GT(control.at.height, 0);
            EXPECT_LE(control.at.left + control.at.width, room.width) << "sticks out on the right";
            EXPECT_LE(control.at.top + control.at.height, room.height) << "sticks out below";

            if (const char key = forms::accessKey(control.caption)) {
                EXPECT_TRUE(keys.insert(key).second) << "access key " << key << " twice";
            }
            if (!control.labels.empty()) {
                EXPECT_NE(form->control(control.labels), nullptr) << "names no control";
            }
            if (control.kind == Kind::TextBox || control.kind == Kind::ListBox) {
                EXPECT_FALSE(control.accessibleName.empty()) << "a screen reader has no name";
            }
            if (control.kind == Kind::Button && forms::words(control.caption) == "...") {
                EXPECT_FALSE(control.accessibleName.empty()) << "\"...\" says nothing";
            }
        }
        const std::vector<const forms::Control*> order = form->tabOrder();
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(order[i]->tabIndex, static_cast<int>(i)) << order[i]->name;
        }
        const forms::Control* focus = form->control(form->focus);
        ASSERT_NE(focus, nullptr);
        EXPECT_GE(focus->tabIndex, 0) << "the window opens with the focus on no tab stop";
    }
}

TEST(Forms, CaptionsReadWithoutTheirAccessKeyMark)
{
    const struct {
        const char* caption;
        char key;
        const char* words;
    } cases[] = {
        {"&Update Now", 'u', "Update Now"},
        {"A&bout...", 'b', "About..."},
        {"...", 0, "..."},
        {"Fish && &Chips", 'c', "Fish & Chips"},
        {"&&", 0, "&"},
        {"Ends with &", 0, "Ends with &"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(forms::accessKey(c.caption), c.key);
        EXPECT_EQ(forms::words(c.caption), c.words);
    }
}

// About is drawn 68, 55 pixels from the settings window at 96 dpi (2664, 2100 against 1656,
// 1272 twips), Help at 28, -58.
TEST(Forms, ADialogOpensBesideItsOwnerAndWholeOnItsScreen)
{
    const forms::Rect screen{0, 0, 1280, 1024};
    const forms::Rect second{1280, 0, 1280, 1024};
    const struct {
        const char* name;
        const forms::Window& window;
        forms::Placement placement;
        forms::Point at;
    } cases[] = {
        {"owner at its drawn place",
         forms::form2(),
         {{110, 85}, true, 250, 270, screen},
         {178, 140}},
        {"owner moved", forms::form2(), {{400, 300}, true, 250, 270, screen}, {468, 355}},
        {"owner on the second screen",
         forms::form2(),
         {{1700, 400}, true, 250, 270, second},
         {1768, 455}},
        {"past the right and bottom edges",
         forms::form2(),
         {{2400, 900}, true, 250, 270, second},
         {2310, 754}},
        {"above the top edge", forms::form3(), {{300, 20}, true, 360, 450, screen}, {328, 0}},
        {"a screen smaller than the window",
         forms::form3(),
         {{0, 0}, true, 360, 450, {0, 0, 300, 400}},
         {0, 0}},
        {"no owner on the screen",
         forms::form2(),
         {{900, 900}, false, 250, 270, screen},
         {178, 140}},
        {"144 dpi",
         forms::form2(),
         {{166, 127}, true, 375, 405, {0, 0, 1920, 1536}, 144},
         {266, 210}},
        // Drawn places are measured from the primary monitor's corner, wherever it lies.
        {"the settings window, the primary monitor to the right",
         forms::form1(),
         {{}, false, 500, 400, {1280, 0, 1920, 1080}, 96, {1280, 0}},
         {1390, 85}},
        {"the settings window, the primary monitor below and too small for the drawn place",
         forms::form1(),
         {{}, false, 600, 400, {0, 1024, 640, 480}, 96, {0, 1024}},
         {40, 1104}},
        {"the primary monitor to the left of the screen's corner",
         forms::form1(),
         {{}, false, 500, 400, {-1920, 0, 1920, 1080}, 96, {-1920, 0}},
         {-1810, 85}},
        {"an owner on the screen, wherever the primary monitor is",
         forms::form2(),
         {{400, 300}, true, 250, 270, screen, 96, {1280, 0}},
         {468, 355}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(forms::placeBeside(c.window, forms::form1(), c.placement), c.at);
    }
}

} // namespace

namespace {

TEST(Forms, TheLongestEntriesAreFoundInOnePass)
{
    using skyvane::core::Entries;
    using skyvane::core::forms::longestEntries;
    const auto sorted = [](std::vector<std::size_t> indices) {
        std::sort(indices.begin(), indices.end());
        return indices;
    };
    const Entries entries = {"ab", "abcdef", "a", "abcd", "abcdefgh", "abc"};
    const struct {
        std::size_t count;
        std::vector<std::size_t> longest;
    } cases[] = {
        {1, {4}}, {2, {1, 4}}, {3, {1, 3, 4}}, {6, {0, 1, 2, 3, 4, 5}}, {10, {0, 1, 2, 3, 4, 5}},
        {0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(longestEntries(entries, c.count)), c.longest) << "count " << c.count;
    EXPECT_TRUE(longestEntries({}).empty());
    // The longest at the end of a long list is found whatever came before it.
    Entries many(1000, "/p/x.bmp");
    many.back() = "/pictures/a much longer name.bmp";
    EXPECT_EQ(longestEntries(many, 1), std::vector<std::size_t>{999});
}

} // namespace
