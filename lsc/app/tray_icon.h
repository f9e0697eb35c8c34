#pragma once

#include <QFlags>
#include <QObject>
#include <QTimer>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace lsc {

/// The visibility flags of the tray icon.
enum TrayVisibilityFlag
{
    tvVisibleTaskBar = 0x1,  ///< the application is visible: window and taskbar button
    tvVisibleTaskList = 0x2, ///< the process stays in the task list (always so here)
    tvAutoHide = 0x4,        ///< minimising hides the application while the icon is active
    tvRestoreClick = 0x8,    ///< a left click on the icon shows the hidden application
};
Q_DECLARE_FLAGS(TrayVisibility, TrayVisibilityFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TrayVisibility)

/// The flags of the icon as the window is designed, in force until the settings are applied.
inline constexpr TrayVisibility kDesignVisibility =
    TrayVisibility(tvVisibleTaskBar | tvVisibleTaskList | tvAutoHide | tvRestoreClick);

/// What the window has to do after an event of the tray.
enum class TrayAction
{
    None,
    HideApplication,
    ShowApplication,
};

/// The rules of the tray icon without the icon: when minimising hides the application and
/// what brings it back. `TrayIcon` feeds it the events and carries out its answers.
class TrayState
{
public:
    TrayAction SetActive(bool active);
    TrayAction SetVisibility(TrayVisibility visibility);
    /// The window was minimised; `trayShown` tells whether the desktop shows the icon at all.
    TrayAction Minimised(bool trayShown);
    TrayAction LeftClicked();
    /// "Restore" in the icon's menu, or the desktop's tray went away, which would leave
    /// nothing to bring a hidden window back.
    TrayAction ShowAgain();

    bool Active() const { return m_active; }
    TrayVisibility Visibility() const { return m_visibility; }
    bool Hidden() const { return m_hidden; }

private:
    TrayAction Show();

    bool m_active = true;
    TrayVisibility m_visibility = kDesignVisibility;
    bool m_hidden = false;
};

/// The tray icon of the main window: tooltip "Lanscout", the menu with "Exit", and the
/// window handling of the visibility flags. Shown from its creation, whatever the settings
/// say, until UpdateTrayIcon applies them.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    /// `window` is the application's main window, which minimising hides.
    explicit TrayIcon(QWidget* window);
    ~TrayIcon() override;

    void SetActive(bool active);
    void SetVisibility(TrayVisibility visibility);
    const TrayState& State() const { return m_state; }
    /// The icon's menu, `PopupMenu2`.
    QMenu* Menu() const { return m_menu; }

signals:
    /// "Exit" in the icon's menu.
    void ExitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply(TrayAction action);
    void WatchTray();

    QWidget* m_window;
    TrayState m_state;
    QMenu* m_menu;
    QAction* m_restore = nullptr;
    QSystemTrayIcon* m_icon;
    /// While the application is hidden: looks whether the tray is still there.
    QTimer m_trayWatch;
};

} // namespace lsc
