/*
 * Checks what the form holds before its load step and after it, as a background copy and as a
 * settings copy. create() gives the form with its design values, while start() takes it through
 * the load step, which brings in the settings file and settles the role. Where both roles are
 * compared, each gets a fresh driver with a folder of its own, so one start leaves nothing for the
 * next. Values are checked in the form's state and, for a settings copy, in the controls too.
 */
#include "form1_driver.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace skyvane;
using Role = test::Form1Driver::Role;

namespace {

// The fixture is itself a driver in the background role, so a test that needs a settings copy
// makes a second driver.
class Form1Load : public ::testing::Test, public test::Form1Driver {};

TEST_F(Form1Load, DesignValuesBeforeTheLoadStep)
{
    const windows::Form1& f = create();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), "Skyvane v1.0");
    // The timer already runs before the load step, so a settings copy has to stop it while
    // loading.
    EXPECT_TRUE(f.timer().isActive());
    EXPECT_EQ(f.timer().interval(), 60000);
    EXPECT_EQ(f.text1Value(), "fall_day1.bmp");
    EXPECT_EQ(f.text3Value(), "10");
    EXPECT_TRUE(f.list1Entries().isEmpty());
    EXPECT_EQ(f.selectionIndex(), -1);
    EXPECT_EQ(f.tickcountValue(), 0);
    EXPECT_FALSE(f.hasControls());
}

TEST_F(Form1Load, FirstStartCreatesAnEmptyFileAndClearsTheDesignTarget)
{
    for (const Role role : {Role::Background, Role::Settings}) {
        SCOPED_TRACE(role == Role::Settings ? "settings copy" : "background copy");
        test::Form1Driver copy(role);
        copy.start();
        EXPECT_EQ(copy.form->firstpathValue(), copy.dir.path() + "/");
        EXPECT_EQ(copy.iniBytes(), QByteArray());
        // The design target "fall_day1.bmp" gives way to an empty one, but the design interval
        // "10" stays, so a first start still has an interval to count by.
        EXPECT_EQ(copy.form->sigpathValue(), "");
        EXPECT_EQ(copy.form->text1Value(), "");
        EXPECT_EQ(copy.form->text3Value(), "10");
        EXPECT_TRUE(copy.form->list1Entries().isEmpty());
        EXPECT_EQ(copy.form->selectionIndex(), -1);
        EXPECT_TRUE(copy.platform.messages.isEmpty());
        if (role == Role::Settings) {
            EXPECT_EQ(copy.text("Text1")->text(), "");
            EXPECT_EQ(copy.text("Text3")->text(), "10");
            EXPECT_EQ(copy.list()->count(), 0);
        }
    }
}

TEST_F(Form1Load, SavedSettingsFillTheStateAndTheControlsAndTheFirstEntryIsSelected)
{
    const settings::Values saved{"/aw/fall_day1.bmp", "15", {"/p/a.bmp", "/p/b.bmp", "/p/c.bmp"}};
    for (const Role role : {Role::Background, Role::Settings}) {
        SCOPED_TRACE(role == Role::Settings ? "settings copy" : "background copy");
        test::Form1Driver copy(role);
        copy.start(saved);
        EXPECT_EQ(copy.form->sigpathValue(), saved.target);
        EXPECT_EQ(copy.form->text1Value(), saved.target);
        EXPECT_EQ(copy.form->text3Value(), saved.interval);
        EXPECT_EQ(copy.form->list1Entries(), saved.panoramas);
        // With entries the selection moves to index 0; with an empty list it stays at -1, as on a
        // first start.
        EXPECT_EQ(copy.form->selectionIndex(), 0);
        EXPECT_EQ(copy.form->hasControls(), role == Role::Settings);
        if (role == Role::Settings) {
            EXPECT_EQ(copy.text("Text1")->text(), saved.target);
            EXPECT_EQ(copy.text("Text3")->text(), saved.interval);
            EXPECT_EQ(copy.listed(), saved.panoramas);
            EXPECT_EQ(copy.list()->currentRow(), 0);
        }
    }
}

TEST_F(Form1Load, RoleFollowsThePreviousInstanceQuery)
{
    for (const Role role : {Role::Background, Role::Settings}) {
        SCOPED_TRACE(role == Role::Settings ? "settings copy" : "background copy");
        test::Form1Driver copy(role);
        copy.start();
        const bool settingsCopy = role == Role::Settings;
        // The query is made once per start, and visibility, controls and timer must all agree with
        // that one answer.
        EXPECT_EQ(copy.platform.previousQueries, 1);
        EXPECT_EQ(copy.form->isVisible(), settingsCopy);
        EXPECT_EQ(copy.form->hasControls(), settingsCopy);
        EXPECT_EQ(copy.form->timer().isActive(), !settingsCopy);
        EXPECT_EQ(copy.form->tickcountValue(), 0);
    }
}

TEST_F(Form1Load, UnreadableFileIsReportedInTheSettingsCopyOnly)
{
    // A folder under the settings file's name cannot be opened as a file, whatever rights the test
    // runs with.
    ASSERT_TRUE(QDir(dir.path()).mkdir(settings::fileName));
    start(); // background copy: nobody to tell
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(form->text3Value(), "10");

    test::Form1Driver visible(Role::Settings);
    ASSERT_TRUE(QDir(visible.dir.path()).mkdir(settings::fileName));
    visible.start();
    ASSERT_EQ(visible.platform.messages.size(), 1);
    EXPECT_EQ(visible.platform.messages[0].title, "Skyvane error");
    EXPECT_TRUE(visible.platform.messages[0].prompt.contains(visible.iniPath()));
    EXPECT_TRUE(visible.platform.messages[0].prompt.contains("is a folder"));
    // The error is only reported: the settings copy goes on running.
    EXPECT_EQ(visible.platform.ends, 0);
}

TEST_F(Form1Load, HiddenWindowClosesWithoutAQuestion)
{
    start();
    // Nobody sees the background copy's window, so closing it must end the program at once,
    // without waiting for an answer.
    form->close();
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(platform.ends, 1);
}

} // namespace
