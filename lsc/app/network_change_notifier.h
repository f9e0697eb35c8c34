#pragma once

#include "common/platform/network_watch.h"

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace lsc {

/// Turns the platform's watch on the network configuration into a Qt signal on the thread
/// that made it.
class NetworkChangeNotifier : public QObject
{
    Q_OBJECT

public:
    explicit NetworkChangeNotifier(QObject* parent = nullptr);

    /// False when the watch could not be opened; then no change is ever reported.
    bool IsWatching() const { return m_notifier != nullptr; }
    /// Reads the news that waits now, without waiting for the event loop to find it.
    void ReadNews();

signals:
    /// A link went up or down, an address came or went, or a default route did; `news` tells
    /// whether that made the network usable.
    void Changed(platform::NetworkNews news);

private:
    platform::NetworkWatch m_watch;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace lsc
