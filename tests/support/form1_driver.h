#pragma once

#include "fake_platform.h"
#include "files.h"
#include "settings/settings_file.h"
#include "ui/form1.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <memory>

namespace skyvane::test {

// A Form1 of the given role in a folder of its own, with a scripted platform: the settings
// file it loads, its controls, clicks and ticks, as the window tests use them.
class Form1Driver {
public:
    enum class Role { Background, Settings };

    explicit Form1Driver(Role role = Role::Background);
    virtual ~Form1Driver() = default;

    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<windows::Form1> form;
    double r = 0.0; // what every draw of the update gives

    // A fresh Form1 that has not run its load step.
    windows::Form1& create();
    // Writes the settings file (when given), then a fresh Form1 runs its load step.
    void start();
    void start(const QByteArray& settings);
    void start(const settings::Values& values) { start(settings::serialise(values)); }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString iniPath() const { return settings::pathIn(dir.path() + QLatin1Char('/')); }
    QByteArray iniBytes() const { return readBytes(iniPath()); }

    // The controls of a settings copy; a test fails where they are missing.
    QLineEdit* text(const char* name) const;
    QListWidget* list() const;
    // The entries as the List1 control shows them.
    QStringList listed() const;
    void click(const char* name) const;
    // Selects row, or nothing for -1, as the user would in List1.
    void select(int row) const;

    void ticks(int n) const;
};

} // namespace skyvane::test
