#pragma once

#include "platform/platform.h"
#include "rotation/update.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

class QSessionManager;

namespace Ui {
class Form1;
}

namespace skyvane::windows {

// The main window. In the background copy it stays hidden, builds none of its controls, and its
// timer drives the rotation; in a settings copy it is shown, with its controls, and the timer is
// off.
//
// Sigpath and what the controls Text1, Text3 and List1 show are kept in plain members, which
// the load step, the tick and the settings file work on in both roles. When the copy becomes a
// settings copy the controls are built from them, and from then on every edit of a control
// reaches its member at once.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(platform::Platform& platform, rotation::Draw draw = rotation::timeSeededDraw,
                   QWidget* parent = nullptr);
    ~Form1() override;

    // Decides the role of this copy and loads the saved settings.
    void load();

    const QString& firstpathValue() const { return firstpath; }
    const QString& sigpathValue() const { return Sigpath; }
    const QString& text1Value() const { return shown.Text1; }
    const QString& text3Value() const { return shown.Text3; }
    const QStringList& list1Entries() const { return shown.List1; }
    // The selected entry's row, or -1 when none is selected.
    int selectionIndex() const { return shown.selection; }
    qint16 tickcountValue() const { return tickcount; }
    const QTimer& timer() const { return Timer1; }
    bool hasControls() const { return controls != nullptr; }

public slots:
    void onTimer1Tick();
    // Logging out, as the session manager tells it: a close request like any other.
    void onLogout(QSessionManager& session);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What Text1, Text3 and List1 show, whether or not the controls exist.
    struct Shown {
        QString Text1 = QStringLiteral("fall_day1.bmp");
        QString Text3 = QStringLiteral("10");
        QStringList List1;
        int selection = -1;
    };

    void buildControls();

    void onPickTarget();
    void onAddPanorama();
    void onRemovePanorama();
    void onUpdateNow();
    void onSaveAndExit();
    // Writes the settings and ends at once; false, with the window kept, when the save fails.
    bool saveAndExit();
    // The save question of a close request; false when the answer refuses the close.
    bool askToSave();
    void onCancel();
    void onAbout();
    void onHelp();

    // Text1's change rule: Sigpath follows its text.
    void setText1(const QString& text);
    void setText3(const QString& text);
    void setEntries(const QStringList& entries);
    void insertEntry(int index, const QString& entry);
    void removeEntry(int index);
    void selectEntry(int index);
    void followListSelection();

    QString settingsPath() const;
    // Reads the settings, selects the first entry and shows Sigpath in Text1, as the load step
    // and a due tick do; false when the file could not be read.
    bool reloadSettings();
    // Reads the file into Sigpath, Text3 and List1; reports a failure and returns false.
    bool readSettings();
    bool saveSettings();
    // Clears savedial and shows it; the chosen name, or empty when the dialog was cancelled or
    // the name cannot be stored.
    QString askForFile();
    void panoramaUpdate(rotation::Caller caller);
    platform::Answer tell(const QString& prompt, platform::MessageStyle style,
                          const QString& title);

    std::unique_ptr<::Ui::Form1> controls;
    platform::Platform& platform_;
    rotation::Draw draw_;

    QString firstpath;
    QString Sigpath;
    Shown shown;
    qint16 tickcount = 0;
    QTimer Timer1;
    platform::FileDialog savedial;
    bool ticking_ = false;
    int messagesShown_ = 0;
};

} // namespace skyvane::windows
