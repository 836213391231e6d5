#pragma once

#include "core/window.h"

#include <QPointer>
#include <QString>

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
    };
    // Modal Open dialog over owner: the chosen file's full path, which need not exist yet, or
    // nothing when it was cancelled.
    virtual std::optional<QString> showOpen(QWidget* owner, const Open& request) = 0;

    // Ends the program without close requests or other events.
    virtual void endNow() = 0;
};

// The real ones, on Qt Widgets.
class QtDialogs final : public Dialogs {
public:
    core::Answer messageBox(QWidget* owner, const QString& prompt, core::MessageStyle style,
                            const QString& title) override;
    std::optional<QString> showOpen(QWidget* owner, const Open& request) override;
    void endNow() override;
};

} // namespace skyvane::gui::qt
