#pragma once

#include "lsc/app/minute_timer.h"
#include "lsc/app/scan_runner.h"
#include "lsc/core/resident_policy.h"
#include "lsc/core/store.h"
#include "lsc/core/switches.h"

#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <string>

class QLabel;
class QMenu;
class QTabWidget;

namespace lsc {

class AboutPage;
class NetworkChangeNotifier;
class WakeListener;
class WifiRoamListener;
class ProfilesPage;
class SettingsPage;
class TrayIcon;

/// The main window, `TForm1`: the frame with its menus and three pages, the resident timer
/// `Timer1` and the tray icon `JvTrayIcon1`. It owns the program's store and runs the scans.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    /// `minute` is the length of one minute of the resident timer; only tests and benchmarks
    /// shorten it.
    explicit MainWindow(const Switches& switches,
                        std::chrono::milliseconds minute = std::chrono::minutes(1));
    /// The end of the window: a scan that still runs is stopped at its next profile and
    /// waited for, and the tray icon leaves the notification area with the window.
    ~MainWindow() override;

    /// The start-up sequence: interactive mode shows the window at once; execute mode runs
    /// the first scan and then either arms the timer and shows the window (resident mode) or
    /// ends the program. The program ends through the application's event loop.
    void FormCreate();

    void UpdateTrayIcon();

    const MinuteTimer& Timer() const { return m_timer1; }
    /// The tray icon; in interactive mode it comes, with the window's icon, just after the
    /// window's first paint.
    const TrayIcon* Tray() const { return m_trayIcon; }
    bool IsScanning() const { return m_scanRunner.IsRunning(); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildFrame();
    void BuildMenus();
    void AddIcons();
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void ListenForEvents();
    void PolicyTimeReached();
    void Carry(const ResidentOrder& order);
    bool BoxOpen() const;
    void StartScan(const std::string& event, bool waitForNetwork = false);
    void ScanProfileLoaded(const TIniRec& profile);
    void ScanFinished(const QString& error);
    void ShowError(const QString& text);

    void Settings1Click();
    void About1Click();

    Store m_store;
    Switches m_switches;
    ScanRunner m_scanRunner;
    MinuteTimer m_timer1;
    /// When to scan and when to wait; the window carries out what it says.
    ResidentPolicy m_policy;
    /// Wakes the window at the policy's next time: a settled event or a retry.
    QTimer m_policyWake;
    NetworkChangeNotifier* m_networkNotifier = nullptr;
    WakeListener* m_wakeListener = nullptr;
    WifiRoamListener* m_roamListener = nullptr;
    bool m_shownOnce = false;
    bool m_closing = false;
    bool m_ended = false;

    QTabWidget* m_pageControl = nullptr;
    QLabel* m_versionLabel = nullptr;
    QMenu* m_profilesMenu = nullptr;
    ProfilesPage* m_profilesPage = nullptr;
    SettingsPage* m_settingsPage = nullptr;
    AboutPage* m_aboutPage = nullptr;
    TrayIcon* m_trayIcon = nullptr;
};

} // namespace lsc
