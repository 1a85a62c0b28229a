#include "GlobalMenuBar.h"

#ifdef NORVO_HAS_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>
#endif

bool GlobalMenuBar::isAvailable()
{
#ifdef NORVO_HAS_DBUS
    // The registrar that Qt's platform menu bar reports to; without it Qt shows no menu at all.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *busInterface = bus.isConnected() ? bus.interface() : nullptr;
    return busInterface && busInterface->isServiceRegistered(QStringLiteral("com.canonical.AppMenu.Registrar")).value();
#else
    return false;
#endif
}
