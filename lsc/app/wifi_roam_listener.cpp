#include "lsc/app/wifi_roam_listener.h"

#if QT_CONFIG(dbus)
#include <QDBusConnection>
#endif

namespace lsc {
namespace {

const char* const kService = "org.freedesktop.NetworkManager";
const char* const kWireless = "org.freedesktop.NetworkManager.Device.Wireless";
const char* const kActiveAccessPoint = "ActiveAccessPoint";

} // namespace

WifiRoamListener::WifiRoamListener(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("wifiRoamListener"));
#if QT_CONFIG(dbus)
    // Only the owner of NetworkManager's name is heard, from any of its objects (an empty path),
    // so no other program on the bus can make us scan.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    const bool standard = bus.connect(QString::fromLatin1(kService), QString(),
                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                      QStringLiteral("PropertiesChanged"), this,
                                      SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    const bool older = bus.connect(
        QString::fromLatin1(kService), QString(), QString::fromLatin1(kWireless),
        QStringLiteral("PropertiesChanged"), this, SLOT(WirelessPropertiesChanged(QVariantMap)));
    m_listening = standard && older;
#endif
}

void WifiRoamListener::PropertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated)
{
    if (interface == QLatin1String(kWireless)
        && (changed.contains(QLatin1String(kActiveAccessPoint))
            || invalidated.contains(QLatin1String(kActiveAccessPoint))))
        emit Roamed();
}

void WifiRoamListener::WirelessPropertiesChanged(const QVariantMap& changed)
{
    if (changed.contains(QLatin1String(kActiveAccessPoint)))
        emit Roamed();
}

} // namespace lsc
