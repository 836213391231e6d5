#pragma once

#include "platform/platform.h"
#include "rotation/update.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class Form1;
}

namespace skyvane::ui {

// The main window. In the background copy it stays hidden and its timer drives the rotation;
// in a settings copy it is shown and the timer is off. Its controls hold the state that the
// handlers share: Text1 the target path, Text3 the interval text, List1 the panorama files.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(platform::Platform& platform, rotation::Draw draw = rotation::timeSeededDraw,
                   QWidget* parent = nullptr);
    ~Form1() override;

    // Decides the role of this copy and loads the saved settings into the controls.
    void load();

    const QString& firstpathValue() const { return firstpath; }
    const QString& sigpathValue() const { return Sigpath; }
    qint16 tickcountValue() const { return tickcount; }
    const QTimer& timer() const { return Timer1; }
    // The selected entry's row, or -1 when none is selected.
    int selectionIndex() const;

public slots:
    void onTimer1Tick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onText1Changed(const QString& text);
    void onPickTarget();
    void onAddPanorama();
    void onRemovePanorama();
    void onUpdateNow();
    void onSaveAndExit();
    void onCancel();
    void onAbout();
    void onHelp();

    QString settingsPath() const;
    // Reads the settings into Sigpath, Text3 and List1; reports a failure and returns false.
    bool readSettings();
    bool saveSettings();
    QStringList panoramas() const;
    void selectEntry(int index);
    void panoramaUpdate(rotation::Caller caller);
    int tell(const QString& prompt, int style, const QString& title);

    std::unique_ptr<::Ui::Form1> ui;
    platform::Platform& platform_;
    rotation::Draw draw_;

    QString firstpath;
    QString Sigpath;
    qint16 tickcount = 0;
    QTimer Timer1;
    platform::FileDialog savedial;
    bool ticking_ = false;
};

} // namespace skyvane::ui
