#pragma once

#include "platform/instance_registry.h"
#include "platform/platform.h"

#include <QPointer>

#include <optional>

class QWidget;

namespace skyvane::platform {

// The real services, on Qt Widgets.
class QtPlatform final : public Platform {
public:
    QString programFolder() const override;
    bool previousInstance() override;
    Answer messageBox(const QString& prompt, MessageStyle style, const QString& title) override;
    void showOpen(FileDialog& dialog) override;
    void endNow() override;

    // The window that questions and dialogs belong to while it is shown: they open over it and
    // block it, whichever window has the focus. While it is hidden they stand alone.
    void setOwner(QWidget* owner);

private:
    QWidget* ownerIfShown() const;

    std::optional<InstanceRegistry> registry_;
    QPointer<QWidget> owner_;
};

} // namespace skyvane::platform
