#pragma once

#include "core/form1.h"
#include "core/window.h"
#include "gui/qt/dialogs.h"
#include "gui/qt/entries_model.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QListView;

namespace skyvane::gui::qt {

class FormLayout;

// The main window on Qt Widgets: it shows what the core's Form1 tells it and passes the user's
// events on. In the background copy it stays hidden and builds none of its controls; its
// timer drives the rotation.
class Form1Window final : public QWidget, public core::Window {
    Q_OBJECT

public:
    explicit Form1Window(Dialogs& dialogs, QWidget* parent = nullptr);
    ~Form1Window() override;

    // The rules that the window's events go to; set before the load step runs.
    void attach(core::Form1& rules);

    // core::Window
    void makeVisible() override;
    void setTimerEnabled(bool enabled) override;
    void restartTimer() override;
    void showText1(const core::Bytes& text) override;
    void showText3(const core::Bytes& text) override;
    void showEntries(const core::Entries& entries) override;
    void insertEntry(std::size_t index, const core::Bytes& entry) override;
    void removeEntry(std::size_t index) override;
    void selectEntry(int index) override;
    core::Answer messageBox(const core::Bytes& prompt, core::MessageStyle style,
                            const core::Bytes& title) override;
    core::Choice showOpen(core::FileDialog& dialog) override;
    void showHelp() override;
    void showAbout() override;
    void endNow() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void followListSelection();
    // Tells the list's delegate which entries are the longest, after every change of them.
    void noteLongestEntries();
    // A drag over List1, Text1 or Text3; true when it was dealt with here.
    bool takeDrag(QObject* watched, QEvent* event);
    // The window that questions and dialogs belong to: this one while it is shown.
    QWidget* ownerIfShown();

    std::unique_ptr<FormLayout> controls;
    QListView* List1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text3 = nullptr;
    EntriesModel entries_;
    const core::Entries* shownEntries_ = nullptr;
    class LongTextDelegate* delegate_ = nullptr;
    // Set while the list shows what the rules decided, which is no event for them.
    bool showingRules_ = false;
    Dialogs& dialogs_;
    core::Form1* rules_ = nullptr;
    QTimer Timer1{this}; // a child, so that it can be found by its name
};

} // namespace skyvane::gui::qt
