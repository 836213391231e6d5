#pragma once

#include "platform/instance_registry.h"
#include "platform/platform.h"

#include <QWidget>

#include <memory>

namespace skyvane::platform {

// The real services, on Qt Widgets. Dialogs are parented to the active window, so they stay
// on top of it and block it while they are open.
class QtPlatform final : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    QString programFolder() const override;
    bool previousInstance() override;
    int messageBox(const QString& prompt, int style, const QString& title) override;
    void showOpen(FileDialog& dialog) override;
    void endNow() override;

private:
    std::unique_ptr<InstanceRegistry> registry_;
};

} // namespace skyvane::platform
