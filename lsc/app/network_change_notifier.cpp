#include "lsc/app/network_change_notifier.h"

namespace lsc {

NetworkChangeNotifier::NetworkChangeNotifier(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("networkChangeNotifier"));
    if (!m_watch.IsOpen())
        return;
    // Declared after m_watch, the notifier is destroyed before the watch whose descriptor it
    // polls.
    m_notifier = std::make_unique<QSocketNotifier>(m_watch.Descriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &NetworkChangeNotifier::ReadNews);
}

void NetworkChangeNotifier::ReadNews()
{
    if (const platform::NetworkNews news = m_watch.ReadChanges();
        news != platform::NetworkNews::None)
        emit Changed(news);
}

} // namespace lsc
