/*
 * Reacts to window state changes that a title bar can ask for: a fixed-size window gets room to be
 * maximized and its limit back afterwards, and a minimized modal dialog is rejected. The two setup
 * functions act only on the "wayland" platform, while keepUnmaximized works on any. Filter and
 * connection live as long as the window they serve, so callers hold nothing.
 */
#include "gui/qt/desktop/title_bar.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace skyvane::gui::qt::desktop {

namespace {

class MaximizedSize final : public QObject {
public:
    MaximizedSize(QWidget* window, bool undoState)
        : QObject(window), window_(window), undoState_(undoState)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        // A message box fixes its size again at every layout request; while lifted, the size
        // is the compositor's.
        if (event->type() == QEvent::LayoutRequest && !drawn_.isEmpty())
            return true;
        if (event->type() == QEvent::WindowStateChange && undoState_)
            keepUnmaximized(window_, event);
        // The QWindow may not exist before the first show; watching_ keeps later shows from
        // connecting again.
        if (event->type() == QEvent::Show && !watching_ && window_->windowHandle()) {
            watching_ = true;
            // Emitted at once when the title bar's button asks for the state, before the
            // compositor's answer is applied, so the window can take the size it is given.
            connect(window_->windowHandle(), &QWindow::windowStateChanged, this,
                    [this](Qt::WindowState state) {
                        if (state != Qt::WindowMaximized && state != Qt::WindowFullScreen)
                            return;
                        // Only the first request records the size: a 400x300 window that goes from
                        // maximized to full screen still remembers 400x300.
                        if (drawn_.isEmpty())
                            drawn_ = window_->size();
                        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                    });
        } else if (event->type() == QEvent::Resize && !drawn_.isEmpty() &&
                   !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                   window_->size() == drawn_) {
            window_->setMaximumSize(drawn_);
            // Empty again, so layout requests pass and the next maximize records a new size.
            drawn_ = QSize();
        }
        return false;
    }

private:
    QWidget* window_;
    bool undoState_;
    bool watching_ = false;
    // Size before the limit was lifted; empty while the limit stands.
    QSize drawn_;
};

} // namespace

void followMaximizedSize(QWidget* window, bool undoState)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        new MaximizedSize(window, undoState);
}

void dismissWhenMinimized(QDialog* dialog)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    dialog->winId(); // the window the title bar's buttons act on
    QObject::connect(dialog->windowHandle(), &QWindow::windowStateChanged, dialog,
                     [dialog](Qt::WindowState state) {
                         // Queued, so the dialog closes after this signal's handlers return.
                         if (state == Qt::WindowMinimized && dialog->isModal())
                             QMetaObject::invokeMethod(dialog, &QDialog::reject,
                                                       Qt::QueuedConnection);
                     });
}

void keepUnmaximized(QWidget* window, QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange ||
        !(window->windowState() & Qt::WindowMaximized))
        return;
    // Clears only the maximized bit; the change this causes fails the test above, so it does not
    // repeat.
    QMetaObject::invokeMethod(
        window, [window] { window->setWindowState(window->windowState() & ~Qt::WindowMaximized); },
        Qt::QueuedConnection);
}

} // namespace skyvane::gui::qt::desktop
