#include "gui/qt/desktop/stop_signal.h"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>

#include <unistd.h>

namespace skyvane::gui::qt::desktop {

namespace {

// The write end of the pipe through which the handler wakes the event loop; a signal handler
// may only write.
int wakeUp = -1;

void onTerminate(int)
{
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(wakeUp, "t", 1);
    errno = saved;
}

// SA_RESETHAND puts the default action back as the handler is entered, so that a second
// SIGTERM ends the copy whatever the event loop is doing by then.
void arm()
{
    struct sigaction action {};
    action.sa_handler = onTerminate;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

void disarm()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

StopSignal::StopSignal(QWidget* window) : QObject(window), window_(window)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // SIGTERM keeps ending the copy at once
    wakeUp = ends[1];
    notifier_ = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignal::arrived);
    window_->installEventFilter(this);
    arm();
}

StopSignal::~StopSignal()
{
    if (!notifier_)
        return;
    disarm();
    ::close(int(notifier_->socket()));
    ::close(wakeUp);
    wakeUp = -1;
}

bool StopSignal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::WindowBlocked) {
            blocked_ = true;
        } else if (event->type() == QEvent::WindowUnblocked) {
            blocked_ = false;
            // Not from inside the dialog's ending: its exec() returns first.
            if (pending_)
                QMetaObject::invokeMethod(this, &StopSignal::askToClose, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void StopSignal::arrived()
{
    char drained[16];
    while (read(int(notifier_->socket()), drained, sizeof drained) > 0) {
    }
    pending_ = true;
    if (!blocked_)
        askToClose();
}

void StopSignal::askToClose()
{
    if (!pending_ || blocked_)
        return;
    pending_ = false;
    // The close handler asks the save question and waits for its answer; a copy that ends
    // leaves the event loop after it returns.
    if (!window_->close())
        arm(); // the user kept the window: a later stop asks again
}

} // namespace skyvane::gui::qt::desktop
