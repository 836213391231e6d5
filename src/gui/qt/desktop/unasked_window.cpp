#include "gui/qt/desktop/unasked_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace skyvane::gui::qt::desktop {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A window manager offers the focus to a window that takes no keyboard input by sending it
// WM_TAKE_FOCUS, stamped with the time of the event that made it do so. One it sends as the
// window appears carries the time of the last event it had seen, which is older than the
// window; an offer for a click or a key of the user that came later carries that later time.
// The moment the window appeared is read from the server just after it was mapped, which is
// after the window manager handled the map.
class KeyboardWhenAsked final : public QObject, public QAbstractNativeEventFilter {
public:
    KeyboardWhenAsked(QWidget* window, xcb_connection_t* connection)
        : QObject(window), window_(window), connection_(connection)
    {
        window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        window->winId();
        window->windowHandle()->installEventFilter(this);
        id_ = static_cast<xcb_window_t>(window->winId());
        protocols_ = atom(connection, "WM_PROTOCOLS");
        takeFocus_ = atom(connection, "WM_TAKE_FOCUS");
        mapTime_ = atom(connection, "_SKYVANE_MAP_TIME");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~KeyboardWhenAsked() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            grant();
        return false; // the click goes on to what it was aimed at
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override
    {
        if (granted_ || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == id_ && !mapped_) {
                // An empty append changes nothing but brings a PropertyNotify with the time.
                xcb_change_property(connection_, XCB_PROP_MODE_APPEND, id_, mapTime_,
                                    XCB_ATOM_INTEGER, 32, 0, nullptr);
                xcb_flush(connection_);
            }
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->window == id_ && change->atom == mapTime_ && !mapped_) {
                mapped_ = true;
                appeared_ = change->time;
            }
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // Times are milliseconds that wrap around after 49 days.
            if (client->window == id_ && client->type == protocols_ &&
                client->data.data32[0] == takeFocus_ && mapped_ &&
                static_cast<std::int32_t>(client->data.data32[1] - appeared_) > 0) {
                // Once Qt has taken the offer's time, which the activation carries.
                QMetaObject::invokeMethod(this, &KeyboardWhenAsked::grant, Qt::QueuedConnection);
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void grant()
    {
        if (granted_)
            return;
        granted_ = true;
        // Told to the window system in place: setWindowFlags would hide and re-create the window.
        const Qt::WindowFlags flags = window_->windowFlags() & ~Qt::WindowDoesNotAcceptFocus;
        window_->overrideWindowFlags(flags);
        window_->windowHandle()->setFlags(flags);
        window_->activateWindow();
    }

    QWidget* window_;
    xcb_connection_t* connection_;
    xcb_window_t id_ = XCB_WINDOW_NONE;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t takeFocus_ = XCB_ATOM_NONE;
    xcb_atom_t mapTime_ = XCB_ATOM_NONE;
    bool mapped_ = false;
    xcb_timestamp_t appeared_ = 0;
    bool granted_ = false;
};

} // namespace

void takeKeyboardWhenAsked(QWidget* window)
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        new KeyboardWhenAsked(window, x11->connection());
}

} // namespace skyvane::gui::qt::desktop
