#include "lsc/app/tray_icon.h"

#include "lsc/core/product_names.h"

#include <QAction>
#if QT_CONFIG(dbus)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace lsc {
namespace {

constexpr int kTrayWatchMs = 1000;

// Qt shows the icon through a StatusNotifier host where one runs on the session bus. Many of
// those hosts open the menu on a left click instead of passing the click on, so there the
// menu needs an item of its own to bring the window back. The XEmbed trays and the Windows
// notification area pass it on.
bool LeftClickMayOpenMenu()
{
#if !QT_CONFIG(dbus)
    return false;
#else
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr
           && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
#endif
}

} // namespace

TrayAction TrayState::SetActive(bool active)
{
    m_active = active;
    // Without the icon nothing could bring a hidden window back.
    if (!active && m_hidden)
        return Show();
    return TrayAction::None;
}

TrayAction TrayState::SetVisibility(TrayVisibility visibility)
{
    m_visibility = visibility;
    if (visibility.testFlag(tvVisibleTaskBar) && m_hidden)
        return Show();
    return TrayAction::None;
}

TrayAction TrayState::Minimised(bool trayShown)
{
    if (!m_active || !m_visibility.testFlag(tvAutoHide) || !trayShown || m_hidden)
        return TrayAction::None;
    m_hidden = true;
    return TrayAction::HideApplication;
}

TrayAction TrayState::LeftClicked()
{
    if (m_hidden && m_visibility.testFlag(tvRestoreClick))
        return Show();
    return TrayAction::None;
}

TrayAction TrayState::ShowAgain()
{
    return m_hidden ? Show() : TrayAction::None;
}

TrayAction TrayState::Show()
{
    m_hidden = false;
    return TrayAction::ShowApplication;
}

TrayIcon::TrayIcon(QWidget* window)
    : QObject(window), m_window(window), m_menu(new QMenu(window)),
      m_icon(new QSystemTrayIcon(window->windowIcon(), this))
{
    m_menu->setObjectName(QStringLiteral("PopupMenu2"));
    if (LeftClickMayOpenMenu()) {
        m_restore = m_menu->addAction(QStringLiteral("Restore"));
        m_restore->setObjectName(QStringLiteral("Restore2"));
        connect(m_restore, &QAction::triggered, this, [this] { Apply(m_state.ShowAgain()); });
    }
    QAction* exit = m_menu->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("Exit2"));
    connect(exit, &QAction::triggered, this, &TrayIcon::ExitRequested);

    m_icon->setObjectName(QStringLiteral("JvTrayIcon1"));
    m_icon->setToolTip(QString::fromLatin1(kProductName));
    m_icon->setContextMenu(m_menu);
    // A double click does nothing; its first click has already acted as a click.
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Apply(m_state.LeftClicked());
            });

    m_trayWatch.setInterval(kTrayWatchMs);
    connect(&m_trayWatch, &QTimer::timeout, this, &TrayIcon::WatchTray);
    m_window->installEventFilter(this);
    m_icon->setVisible(m_state.Active());
}

TrayIcon::~TrayIcon()
{
    m_window->removeEventFilter(this);
}

void TrayIcon::SetActive(bool active)
{
    const TrayAction action = m_state.SetActive(active);
    m_icon->setVisible(active);
    Apply(action);
}

void TrayIcon::SetVisibility(TrayVisibility visibility)
{
    Apply(m_state.SetVisibility(visibility));
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange
        && m_window->isMinimized()) {
        const bool trayShown = QSystemTrayIcon::isSystemTrayAvailable() && m_icon->isVisible();
        // Hidden once the state change has been handled: hiding a window inside its own
        // state change leaves some window managers with a stale taskbar entry.
        if (m_state.Minimised(trayShown) == TrayAction::HideApplication)
            QTimer::singleShot(0, this, [this] { Apply(TrayAction::HideApplication); });
    }
    return QObject::eventFilter(watched, event);
}

void TrayIcon::Apply(TrayAction action)
{
    switch (action) {
    case TrayAction::None:
        return;
    case TrayAction::HideApplication:
        // The state may have changed again before this deferred hide ran.
        if (!m_state.Hidden())
            return;
        m_window->hide();
        m_trayWatch.start();
        return;
    case TrayAction::ShowApplication:
        m_trayWatch.stop();
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
}

void TrayIcon::WatchTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Apply(m_state.ShowAgain());
}

} // namespace lsc
