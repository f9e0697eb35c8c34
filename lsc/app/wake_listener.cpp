#include "lsc/app/wake_listener.h"

#if QT_CONFIG(dbus)
#include <QDBusConnection>
#endif

namespace lsc {

WakeListener::WakeListener(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("wakeListener"));
#if QT_CONFIG(dbus)
    // Only the owner of the login manager's name is heard, so no other program on the bus can
    // make us scan. The bus is the one D-Bus itself names (DBUS_SYSTEM_BUS_ADDRESS, else the
    // standard socket).
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    m_listening = bus.connect(QStringLiteral("org.freedesktop.login1"),
                              QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"),
                              QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
#endif
}

void WakeListener::PrepareForSleep(bool start)
{
    if (!start)
        emit Woke();
}

} // namespace lsc
