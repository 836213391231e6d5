#pragma once

#include "core/window.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace skyvane::gui::qt {

// What the windows need of the desktop that waits for a person or ends the program: message
// boxes, the Open dialog and the end at once. Tests put a scripted one in its place.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Modal, over owner when given.
    virtual core::Answer messageBox(QWidget* owner, const QString& prompt, core::MessageStyle style,
                                    const QString& title) = 0;

    struct Open {
        QString title;
        QString filter; // Qt's form: "Bitmaps (*.bmp)"
        QString fileName;
        // Add's dialog: the button that takes the folder the dialog shows, instead of files.
        QString folderButton = {};
    };
    // Modal Open dialog over owner: the chosen file's full path, which need not exist yet, or
    // nothing when it was cancelled.
    virtual std::optional<QString> showOpen(QWidget* owner, const Open& request) = 0;
    // The same for any number of existing files, in the order the dialog gives them, or the
    // folder it shows when its folder button is clicked. One that takes a file at a time gives
    // that one.
    virtual std::optional<QStringList> showOpenMany(QWidget* owner, const Open& request)
    {
        if (std::optional<QString> one = showOpen(owner, request))
            return QStringList{*one};
        return std::nullopt;
    }

    // Ends the program without close requests or other events.
    virtual void endNow() = 0;
};

// The real ones, on Qt Widgets.
class QtDialogs final : public Dialogs {
public:
    core::Answer messageBox(QWidget* owner, const QString& prompt, core::MessageStyle style,
                            const QString& title) override;
    std::optional<QString> showOpen(QWidget* owner, const Open& request) override;
    std::optional<QStringList> showOpenMany(QWidget* owner, const Open& request) override;
    void endNow() override;
};

} // namespace skyvane::gui::qt
