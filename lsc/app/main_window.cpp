#include "lsc/app/main_window.h"

#include "common/platform/paths.h"
#include "common/ui/error_box.h"
#include "lsc/app/about_page.h"
#include "lsc/app/help_actions.h"
#include "lsc/app/network_change_notifier.h"
#include "lsc/app/profiles_page.h"
#include "lsc/app/program_icon.h"
#include "lsc/app/settings_page.h"
#include "lsc/app/tray_icon.h"
#include "lsc/app/wake_listener.h"
#include "lsc/app/wifi_roam_listener.h"
#include "lsc/core/file_version_text.h"
#include "lsc/core/product_names.h"
#include "lsc/core/startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace lsc {
namespace {

constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 400;
constexpr int kHeaderHeight = 33;
constexpr int kLeftPanelWidth = 65;
constexpr int kStatusHeight = 22;
constexpr int kPictureSize = 48;

QFrame* Panel(const QString& name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

QAction* AddItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

} // namespace

MainWindow::MainWindow(const Switches& switches, std::chrono::milliseconds minute)
    : m_switches(switches), m_scanRunner(switches.debug), m_timer1(minute)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    BuildFrame();
    BuildMenus();
    resize(kWindowWidth, kWindowHeight);
    setMinimumSize(kWindowWidth, kWindowHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&m_timer1, &MinuteTimer::Tick, this, &MainWindow::Timer1Timer);
    m_policyWake.setSingleShot(true);
    m_policyWake.setTimerType(Qt::PreciseTimer);
    connect(&m_policyWake, &QTimer::timeout, this, &MainWindow::PolicyTimeReached);
    connect(&m_scanRunner, &ScanRunner::ProfileLoaded, this, &MainWindow::ScanProfileLoaded);
    connect(&m_scanRunner, &ScanRunner::Finished, this, &MainWindow::ScanFinished);
    connect(&m_scanRunner, &ScanRunner::NetworkWaitEnded, this, [this] {
        m_policy.NetworkWaitEnded();
        Carry({});
    });

    connect(m_settingsPage, &SettingsPage::SettingsApplied, this, &MainWindow::UpdateTrayIcon,
            Qt::DirectConnection);
    // The window's icon is painted in every size a desktop may show, and the tray icon asks
    // the session bus for the desktop's tray host: a window that opens at once shows its
    // content first. A window that starts hidden has only the tray icon, so that comes at once.
    if (m_switches.execute)
        AddIcons();
}

MainWindow::~MainWindow() = default;

// The tray icon as the window is designed: shown as soon as it is made, whatever the settings
// say.
void MainWindow::AddIcons()
{
    if (m_trayIcon != nullptr)
        return;
    setWindowIcon(ProgramIcon());
    m_trayIcon = new TrayIcon(this);
    connect(m_trayIcon, &TrayIcon::ExitRequested, this, &QWidget::close);
}

void MainWindow::BuildFrame()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QFrame* header = Panel(QStringLiteral("headerFrame"), central);
    header->setFixedHeight(kHeaderHeight);
    auto* product = new QLabel(QString::fromLatin1(kProductName), header);
    product->setObjectName(QStringLiteral("productLabel"));
    QFont productFont(QStringLiteral("Arial"));
    productFont.setBold(true);
    productFont.setPixelSize(19);
    product->setFont(productFont);
    product->move(67, 4);
    layout->addWidget(header);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    QFrame* left = Panel(QStringLiteral("leftFrame"), central);
    left->setFixedWidth(kLeftPanelWidth);
    middle->addWidget(left);

    m_pageControl = new QTabWidget(central);
    m_pageControl->setObjectName(QStringLiteral("PageControl1"));
    m_pageControl->setDocumentMode(true);
    m_profilesPage = new ProfilesPage(m_store, m_pageControl);
    m_settingsPage = new SettingsPage(m_store, m_pageControl);
    m_aboutPage = new AboutPage(m_pageControl);
    m_pageControl->addTab(m_profilesPage, QStringLiteral("Profiles"));
    m_pageControl->addTab(m_settingsPage, QStringLiteral("Settings"));
    m_pageControl->addTab(m_aboutPage, QStringLiteral("About"));
    m_pageControl->hide();
    middle->addWidget(m_pageControl, 1);
    layout->addLayout(middle, 1);
    setCentralWidget(central);

    // One picture across the header and the left panel, over both of them.
    auto* picture = new QLabel(central);
    picture->setObjectName(QStringLiteral("pictureLabel"));
    picture->setPixmap(ProgramIcon().pixmap(kPictureSize, kPictureSize));
    picture->setGeometry(8, 8, kPictureSize, kPictureSize);
    picture->raise();

    m_versionLabel = new QLabel(QStringLiteral("version"), this);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setFixedHeight(kStatusHeight);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(m_versionLabel);

    connect(m_settingsPage, &SettingsPage::DonePressed, this,
            [this] { m_pageControl->setCurrentIndex(0); });
    connect(m_aboutPage, &AboutPage::DonePressed, this,
            [this] { m_pageControl->setCurrentIndex(0); });
}

void MainWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File1"));
    connect(AddItem(file, QStringLiteral("Settings1"), QStringLiteral("Settings")),
            &QAction::triggered, this, &MainWindow::Settings1Click);
    connect(AddItem(file, QStringLiteral("Exit1"), QStringLiteral("Exit")), &QAction::triggered,
            this, &QWidget::close);

    m_profilesMenu = menuBar()->addMenu(QStringLiteral("Profiles"));
    m_profilesMenu->setObjectName(QStringLiteral("Profiles1"));
    m_profilesMenu->addActions(m_profilesPage->MenuActions());

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("Help1"));
    connect(AddItem(help, QStringLiteral("Onlinehelp1"),
                    QStringLiteral("Online help and tips for usage")),
            &QAction::triggered, this, [] { OpenOnlineHelp(); });
    connect(AddItem(help, QStringLiteral("Checkforupdates1"), QStringLiteral("Check for updates")),
            &QAction::triggered, this, [this] { StartUpdateWizard(this); });
    connect(AddItem(help, QStringLiteral("About1"), QStringLiteral("About")), &QAction::triggered,
            this, &MainWindow::About1Click);
}

void MainWindow::FormCreate()
{
    LoadStartupState(m_store, MAKER_HOST);
    // Listening from the first scan on, a change during it gives one more scan after it.
    if (m_switches.execute)
        ListenForEvents();
    Carry(m_policy.Begin(m_switches.execute));
}

// Only execute mode listens: interactive mode never scans by itself.
void MainWindow::ListenForEvents()
{
    m_networkNotifier = new NetworkChangeNotifier(this);
    connect(m_networkNotifier, &NetworkChangeNotifier::Changed, this,
            [this](platform::NetworkNews news) {
                m_policy.NetworkChanged(ResidentPolicy::Clock::now(), news);
                Carry({});
            });
    m_wakeListener = new WakeListener(this);
    connect(m_wakeListener, &WakeListener::Woke, this, [this] {
        m_policy.Woke(ResidentPolicy::Clock::now());
        Carry({});
    });
    // A move to another access point is news like a link that begins to run: the network is
    // there at once.
    m_roamListener = new WifiRoamListener(this);
    connect(m_roamListener, &WifiRoamListener::Roamed, this, [this] {
        m_policy.NetworkChanged(ResidentPolicy::Clock::now(), platform::NetworkNews::Arrived);
        Carry({});
    });
}

void MainWindow::PolicyTimeReached()
{
    // News that the event loop has not handed over yet still counts: the network is quiet
    // only when the kernel has nothing more to say.
    if (m_networkNotifier != nullptr)
        m_networkNotifier->ReadNews();
    Carry(m_policy.TimeReached(ResidentPolicy::Clock::now(), BoxOpen()));
}

void MainWindow::Timer1Timer()
{
    if (!m_closing)
        Carry(m_policy.Ticked(ResidentPolicy::Clock::now(), BoxOpen()));
}

// Does what the policy ordered, then sets the wake for its next time.
void MainWindow::Carry(const ResidentOrder& order)
{
    if (order.exit) {
        m_ended = true;
        QCoreApplication::quit();
        return;
    }
    if (order.reloadSettings)
        m_store.LoadSettings();
    if (order.timerMinutes)
        m_timer1.SetPeriodMinutes(*order.timerMinutes);
    if (order.show)
        show();
    if (order.scan)
        StartScan(*order.scan, order.waitForNetwork);
    if (const auto wake = m_policy.NextWake()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*wake - ResidentPolicy::Clock::now());
        m_policyWake.start(std::max(left, std::chrono::milliseconds(0)));
    } else {
        m_policyWake.stop();
    }
}

bool MainWindow::BoxOpen() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void MainWindow::StartScan(const std::string& event, bool waitForNetwork)
{
    // The page first: it waits for its own "Test availability" probe, which must not run beside
    // the scan's.
    m_profilesPage->ScanStarted();
    m_scanRunner.Start(event, waitForNetwork);
    m_profilesMenu->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void MainWindow::ScanProfileLoaded(const TIniRec& profile)
{
    if (!m_closing)
        m_profilesPage->ShowScannedProfile(profile);
}

void MainWindow::ScanFinished(const QString& error)
{
    QApplication::restoreOverrideCursor();
    m_profilesMenu->setEnabled(true);
    // The scan read the section list anew; the window's copy follows.
    m_store.ListSections();
    m_profilesPage->ScanFinished();
    if (m_closing) {
        FormClose();
        return;
    }
    // The box comes first: after the first scan the window appears once it is answered, and a
    // tick's error leaves the timer running, so the next tick scans again.
    if (!error.isEmpty())
        ShowError(error);
    Carry(m_policy.ScanFinished(ResidentPolicy::Clock::now(), !error.isEmpty(), m_store.Record(),
                                BoxOpen()));
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Qt sends a show event also when the window comes back from the tray; filling the pages
    // again then would throw away the user's unsaved edits.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // Queued, so the first picture reaches the screen before the icons are made.
    if (m_trayIcon == nullptr)
        QTimer::singleShot(0, this, &MainWindow::AddIcons);
}

void MainWindow::FormShow()
{
    m_pageControl->tabBar()->hide();
    m_pageControl->setCurrentIndex(0);
    m_pageControl->show();

    const QString version = QString::fromStdString(FileVersionText(platform::GetExecutablePath()));
    m_versionLabel->setText(QStringLiteral("Version: ") + version);
    m_aboutPage->ShowVersion(version);

    m_profilesPage->FormShow();
    m_settingsPage->SettingsToScreen();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    // The window only disappears here; the program ends in FormClose, after a running scan
    // has stopped, so the scan never ends between a launch and its stamp and the pages save
    // after the scan's last write.
    event->ignore();
    if (m_closing)
        return;
    m_closing = true;
    m_policy.Close();
    m_timer1.SetPeriodMinutes(0);
    m_policyWake.stop();
    hide();
    if (m_scanRunner.IsRunning()) {
        m_scanRunner.RequestStop();
        return;
    }
    FormClose();
}

void MainWindow::FormClose()
{
    try {
        // Without a current profile nothing at all is saved, the settings included.
        if (m_profilesPage->FormClose())
            m_settingsPage->ApplySettings();
    } catch (const std::exception& error) {
        // The program still ends, as closing the window always does; the box tells what
        // could not be saved.
        ShowError(QString::fromLocal8Bit(error.what()));
    }
    m_ended = true;
    QCoreApplication::quit();
}

void MainWindow::UpdateTrayIcon()
{
    // While the program ends the icon is about to go; showing the window again for it would
    // only make it flash.
    if (m_closing)
        return;
    // Settings applied before the first paint still reach the icon.
    AddIcons();
    const TIniRec& settings = m_store.Record();
    m_trayIcon->SetActive(settings.ShowIcon);
    m_trayIcon->SetVisibility(settings.StayInMemory ? kDesignVisibility
                                                    : kDesignVisibility & ~tvAutoHide);
}

void MainWindow::Settings1Click()
{
    m_settingsPage->ReloadSettings();
    m_pageControl->setCurrentIndex(1);
}

void MainWindow::About1Click()
{
    m_settingsPage->ReloadSettings();
    m_pageControl->setCurrentIndex(2);
}

void MainWindow::ShowError(const QString& text)
{
    ui::ShowErrorBox(this, QString::fromLatin1(kApplicationTitle), text);
}

} // namespace lsc
