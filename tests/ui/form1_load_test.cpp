#include "fake_platform.h"
#include "files.h"
#include "ui/form1.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace skyvane;

namespace {

class Form1Load : public ::testing::Test {
protected:
    QTemporaryDir dir;
    test::FakePlatform platform;
    ui::Form1 form{platform};

    void SetUp() override { platform.folder = dir.path(); }

    QString settingsPath() const { return dir.filePath("skyvane.ini"); }
    QLineEdit* text(const char* name) { return form.findChild<QLineEdit*>(name); }
    QListWidget* list() { return form.findChild<QListWidget*>("List1"); }
    QStringList entries()
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out.append(list()->item(i)->text());
        return out;
    }
};

TEST_F(Form1Load, DesignValuesBeforeTheLoadStep)
{
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Skyvane v1.0");
    EXPECT_TRUE(form.timer().isActive());
    EXPECT_EQ(form.timer().interval(), 60000);
    EXPECT_EQ(text("Text1")->text(), "fall_day1.bmp");
    EXPECT_EQ(text("Text3")->text(), "10");
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(form.selectionIndex(), -1);
    EXPECT_EQ(form.tickcountValue(), 0);
}

TEST_F(Form1Load, FirstStartCreatesAnEmptyFileAndClearsTheDesignTarget)
{
    form.load();
    EXPECT_EQ(form.firstpathValue(), dir.path() + "/");
    EXPECT_EQ(test::readBytes(settingsPath()), QByteArray());
    EXPECT_EQ(form.sigpathValue(), "");
    EXPECT_EQ(text("Text1")->text(), "");
    EXPECT_EQ(text("Text3")->text(), "10");
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(form.selectionIndex(), -1);
    EXPECT_TRUE(platform.messages.isEmpty());
}

TEST_F(Form1Load, SavedSettingsFillTheControlsAndTheFirstEntryIsSelected)
{
    test::writeBytes(settingsPath(),
                     "/aw/fall_day1.bmp\r\n15\r\n/p/a.bmp\r\n/p/b.bmp\r\n/p/c.bmp\r\n");
    form.load();
    EXPECT_EQ(text("Text1")->text(), "/aw/fall_day1.bmp");
    EXPECT_EQ(form.sigpathValue(), "/aw/fall_day1.bmp");
    EXPECT_EQ(text("Text3")->text(), "15");
    EXPECT_EQ(entries(), (QStringList{"/p/a.bmp", "/p/b.bmp", "/p/c.bmp"}));
    EXPECT_EQ(form.selectionIndex(), 0);
}

TEST_F(Form1Load, RoleFollowsThePreviousInstanceQuery)
{
    for (const bool previous : {false, true}) {
        SCOPED_TRACE(previous ? "settings copy" : "background copy");
        test::FakePlatform p;
        p.folder = dir.path();
        p.previous = previous;
        ui::Form1 f(p);
        f.load();
        EXPECT_EQ(p.previousQueries, 1);
        EXPECT_EQ(f.isVisible(), previous);
        EXPECT_EQ(f.timer().isActive(), !previous);
        EXPECT_EQ(f.tickcountValue(), 0);
    }
}

TEST_F(Form1Load, TypingInText1SetsSigpath)
{
    form.load();
    text("Text1")->setText("/somewhere/else.bmp");
    EXPECT_EQ(form.sigpathValue(), "/somewhere/else.bmp");
}

TEST_F(Form1Load, UnreadableFileIsReportedInTheSettingsCopyOnly)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("skyvane.ini"));
    form.load(); // background copy: nobody to tell
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(text("Text3")->text(), "10");

    test::FakePlatform p;
    p.folder = dir.path();
    p.previous = true;
    ui::Form1 visible(p);
    visible.load();
    ASSERT_EQ(p.messages.size(), 1);
    EXPECT_EQ(p.messages[0].title, "Skyvane error");
    EXPECT_TRUE(p.messages[0].prompt.contains(settingsPath()));
    EXPECT_EQ(p.ends, 0);
}

TEST_F(Form1Load, HiddenWindowClosesWithoutAQuestion)
{
    form.load();
    form.close();
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(platform.ends, 1);
}

} // namespace
