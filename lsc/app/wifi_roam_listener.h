#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace lsc {

/// Listens on the system bus for NetworkManager's word that a Wi-Fi device changed its access
/// point. Moving to another access point of the same network keeps the link up and the
/// addresses as they were, so the kernel's news show nothing, yet a Wi-Fi identifier that
/// names the access point may now be found or lost. Without a system bus or NetworkManager it
/// stays silent.
class WifiRoamListener : public QObject
{
    Q_OBJECT

public:
    explicit WifiRoamListener(QObject* parent = nullptr);

    /// True when the bus accepted the subscriptions.
    bool IsListening() const { return m_listening; }

public slots:
    /// The standard change signal of any of NetworkManager's objects.
    void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
    /// The same in the older form that NetworkManager also sends, per interface.
    void WirelessPropertiesChanged(const QVariantMap& changed);

signals:
    void Roamed();

private:
    bool m_listening = false;
};

} // namespace lsc
