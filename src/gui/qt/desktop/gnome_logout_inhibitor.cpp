#include "gui/qt/desktop/gnome_logout_inhibitor.h"

#include "core/texts.h"
#include "gui/qt/text.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QWidget>

namespace skyvane::gui::qt {

GnomeLogoutInhibitor::GnomeLogoutInhibitor(QWidget* window) : QObject(window)
{
    static const QString service = QStringLiteral("org.gnome.SessionManager");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
        return;
    QDBusMessage inhibit = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/gnome/SessionManager"), service, QStringLiteral("Inhibit"));
    // The application id is the name of the installed desktop entry, skyvane.desktop: GNOME
    // lists only programs it can name. Only X11 windows have an id to pass.
    const uint toplevel =
        QGuiApplication::platformName() == QLatin1String("xcb") ? uint(window->winId()) : 0;
    constexpr uint logout = 1;
    inhibit << QStringLiteral("skyvane") << toplevel
            << toText(core::Bytes(core::texts::logoutInhibitReason)) << logout;
    // The inhibitor lasts as long as the copy's connection to the bus: the session manager
    // lets it go when the copy ends.
    bus.asyncCall(inhibit);
}

} // namespace skyvane::gui::qt
