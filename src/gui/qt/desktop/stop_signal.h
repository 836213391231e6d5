#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace skyvane::gui::qt::desktop {

// SIGTERM, which skyvane-stop, `kill` and a desktop's task manager send, asks the settings
// window to close, as its close box does: the save question comes up, and unsaved edits are
// not lost to a stop that was meant for the hidden copy. A question or dialog that is open
// blocks the window, as it blocks clicks; the close request then waits until it is closed.
// Until the request has been answered, a second SIGTERM ends the copy at once, as without this
// (for whoever insists, and for a session that ends and waits no longer); once the user has
// kept the window, the next SIGTERM asks again. The background copy installs none of this: a
// SIGTERM ends it at once.
class StopSignal final : public QObject {
public:
    explicit StopSignal(QWidget* window);
    ~StopSignal() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrived();
    void askToClose();

    QWidget* window_;
    QSocketNotifier* notifier_ = nullptr;
    bool blocked_ = false;
    bool pending_ = false;
};

} // namespace skyvane::gui::qt::desktop
