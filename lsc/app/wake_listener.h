#pragma once

#include <QObject>

namespace lsc {

/// Listens on the system bus for the login manager's word that the computer has woken from
/// sleep. Without a system bus or a login manager it stays silent; the resident timer's
/// wall-clock deadline then still catches up within a minute of waking.
class WakeListener : public QObject
{
    Q_OBJECT

public:
    explicit WakeListener(QObject* parent = nullptr);

    /// True when the bus accepted the subscription.
    bool IsListening() const { return m_listening; }

public slots:
    /// The login manager's signal: true before the computer sleeps, false once it has woken.
    void PrepareForSleep(bool start);

signals:
    void Woke();

private:
    bool m_listening = false;
};

} // namespace lsc
