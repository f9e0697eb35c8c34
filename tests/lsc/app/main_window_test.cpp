// The main window on the offscreen platform: its frame and menus, the run modes, the resident
// ticks, the way errors are shown and the end of the program.

#include "common/platform/paths.h"
#include "common/platform/user.h"
#include "lsc/app/main_window.h"
#include "lsc/app/tray_icon.h"
#include "lsc/core/file_version_text.h"
#include "tests/common/ui/modal_answer.h"
#include "tests/lsc/app/lsc_runner.h"
#include "tests/support/http_server.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using lsc::MainWindow;
using lsc::Switches;

constexpr Switches kInteractive{false, true};
constexpr Switches kExecute{true, true};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (platform::GetUserName().value_or("").empty())
            GTEST_SKIP() << "the name of the user we run as cannot be read";
        // As in the program: only closing the main window ends it.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    /// Settings and one profile that every scan launches: the identifier is our own user.
    void WriteWorld(bool stayInMemory, int repeatMinutes, const std::string& extra = "")
    {
        const std::string script = world.WriteMarkerScript(world.Files(), "launched.sh");
        world.WriteIni("[settings]\nStayInMemory=" + std::string(stayInMemory ? "1" : "0")
                       + "\nRepeatMinutes=" + std::to_string(repeatMinutes)
                       + "\nShowIcon=0\nHideBatch=1\nDefaultExecDir=" + world.Files() + "\n"
                       + "[always]\nHostName=" + platform::GetUserName().value_or("")
                       + "\nExecute=" + script + "\n" + extra);
    }

    /// How many scans have begun: each one logs its first section first. Read from the bytes,
    /// as a write that failed may have left a line cut short.
    int Scans() const
    {
        if (!std::filesystem::exists(world.LogPath()))
            return 0;
        const std::string log = testsupport::ReadWholeFile(world.LogPath());
        const std::string line = "\tLoad : settings\r\n";
        int count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    }

    std::string IniText() const { return testsupport::ReadWholeFile(world.IniPath()); }

    /// Runs the event loop until the program ends, as the program's entry does; fails after
    /// `limit` instead of hanging.
    static bool RunsToTheEnd(std::chrono::milliseconds limit = 20s)
    {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(limit);
        return QApplication::exec() == 0 && !timedOut;
    }

    lsctest::ScopedLocale locale{"C"};
    lsctest::LscWorld world;
};

std::vector<std::string> MenuTexts(const QList<QAction*>& actions)
{
    std::vector<std::string> texts;
    for (const QAction* action : actions)
        texts.push_back(action->text().toStdString());
    return texts;
}

TEST_F(MainWindowTest, InteractiveModeShowsTheFrameAndNeverScans)
{
    WriteWorld(true, 1);
    MainWindow window(kInteractive, 5ms);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("LSC"));
    EXPECT_EQ(window.minimumSize(), QSize(600, 400));
    EXPECT_GE(window.width(), 600);
    EXPECT_GE(window.height(), 400);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("productLabel"))->text(),
              QStringLiteral("Lanscout"));
    EXPECT_FALSE(window.findChild<QLabel*>(QStringLiteral("pictureLabel"))->pixmap().isNull());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("versionLabel"))->text(),
              QStringLiteral("Version: ")
                  + QString::fromStdString(lsc::FileVersionText(platform::GetExecutablePath())));

    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isVisible());
    EXPECT_FALSE(pages->tabBar()->isVisible());
    EXPECT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->currentIndex(), 0);

    using Texts = std::vector<std::string>;
    EXPECT_EQ(MenuTexts(window.menuBar()->actions()), (Texts{"File", "Profiles", "Help"}));
    EXPECT_EQ(MenuTexts(window.findChild<QMenu*>(QStringLiteral("File1"))->actions()),
              (Texts{"Settings", "Exit"}));
    EXPECT_EQ(MenuTexts(window.findChild<QMenu*>(QStringLiteral("Help1"))->actions()),
              (Texts{"Online help and tips for usage", "Check for updates", "About"}));

    window.findChild<QAction*>(QStringLiteral("Settings1"))->trigger();
    EXPECT_EQ(pages->currentIndex(), 1);
    window.findChild<QAction*>(QStringLiteral("About1"))->trigger();
    EXPECT_EQ(pages->currentIndex(), 2);

    // StayInMemory does not matter here: no tick ever comes.
    QTest::qWait(100);
    EXPECT_FALSE(window.Timer().IsActive());
    EXPECT_EQ(Scans(), 0);
    EXPECT_FALSE(world.MarkerExists("launched.sh"));
}

TEST_F(MainWindowTest, ResidentModeScansOnceThenShowsTheWindowAndTicks)
{
    WriteWorld(true, 1);
    MainWindow window(kExecute, 300ms);
    window.FormCreate();
    // The first scan runs before the window appears.
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 20000));
    EXPECT_EQ(Scans(), 1);
    EXPECT_FALSE(world.WaitForMarker("launched.sh").empty());
    EXPECT_TRUE(window.Timer().IsActive());
    EXPECT_EQ(window.Timer().PeriodMinutes(), 1);

    ASSERT_TRUE(QTest::qWaitFor([this] { return Scans() >= 3; }, 20000)) << Scans();
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, RepeatMinutesChangedInTheFileTakesEffectAtTheNextTick)
{
    WriteWorld(true, 2);
    MainWindow window(kExecute, 50ms);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 20000));
    ASSERT_EQ(window.Timer().PeriodMinutes(), 2);

    lsc::Store store;
    store.LoadSettings();
    store.Record().RepeatMinutes = 3;
    store.SaveSettings();
    const int scansBefore = Scans();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.Timer().PeriodMinutes() == 3; }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Scans() > scansBefore; }, 20000))
        << "the tick that read the new period scans too";

    // 0 stops the timer for good; the program stays.
    store.Record().RepeatMinutes = 0;
    store.SaveSettings();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.Timer().IsActive(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.IsScanning(); }, 20000));
    const int scansAfter = Scans();
    QTest::qWait(300);
    EXPECT_EQ(Scans(), scansAfter);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProgram)
{
    struct Case
    {
        const char* name;
        Switches switches;
        const char* closer;
    };
    const Case cases[] = {
        {"interactive, File > Exit", kInteractive, "Exit1"},
        {"resident, Exit in the tray menu", kExecute, "Exit2"},
    };
    for (const Case& c : cases) {
        WriteWorld(true, 1);
        MainWindow window(c.switches, 1s);
        window.FormCreate();
        ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 20000)) << c.name;
        QTimer::singleShot(0, &window, [&window, &c] {
            window.findChild<QAction*>(QString::fromLatin1(c.closer))->trigger();
        });
        EXPECT_TRUE(RunsToTheEnd()) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;
    }
}

TEST_F(MainWindowTest, ClosingDuringAScanEndsAfterTheStampAndBeforeTheNextProfile)
{
    // The first profile's identifier is a web address that answers only when the test lets
    // it; the profile launches when the identifier is not found.
    auto server = std::make_unique<testsupport::HttpServer>();
    server->Stall("/slow");
    const std::string slowScript = world.WriteMarkerScript(world.Files(), "slow.sh");
    const std::string laterScript = world.WriteMarkerScript(world.Files(), "later.sh");
    world.WriteIni("[settings]\nStayInMemory=1\nRepeatMinutes=1\nHideBatch=1\n[slow]\nHostName="
                   + server->Url("/slow") + "\nExecute=" + slowScript
                   + "\nDoIfFound=0\n[later]\nHostName=" + platform::GetUserName().value_or("")
                   + "\nExecute=" + laterScript + "\n");

    MainWindow window(kExecute, 1s);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitFor([&server] { return !server->RequestedPaths().empty(); }, 20000));
    // The window stays responsive while the probe waits: it takes the close at once.
    window.close();
    EXPECT_TRUE(window.IsScanning());
    server.reset();
    EXPECT_TRUE(RunsToTheEnd());

    EXPECT_FALSE(world.WaitForMarker("slow.sh").empty());
    EXPECT_NE(IniText().find("LastRunDate=" + lsctest::ShortDate()), std::string::npos)
        << "the launched profile was stamped before the end";
    EXPECT_FALSE(world.MarkerExists("later.sh"));
}

TEST_F(MainWindowTest, TrayIconFollowsTheSettingsOnlyOnceTheyAreApplied)
{
    WriteWorld(true, 0);
    MainWindow window(kInteractive);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.Tray() != nullptr; }));
    // ShowIcon is off in the file, yet the icon shows as designed until the settings apply.
    EXPECT_TRUE(window.Tray()->State().Active());
    EXPECT_EQ(window.Tray()->State().Visibility(), lsc::kDesignVisibility);

    window.findChild<QAction*>(QStringLiteral("Settings1"))->trigger();
    auto* done = window.findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(window.Tray()->State().Active());
    EXPECT_EQ(window.Tray()->State().Visibility(), lsc::kDesignVisibility);

    window.findChild<QAction*>(QStringLiteral("Settings1"))->trigger();
    window.findChild<QCheckBox*>(QStringLiteral("showIconCheckBox"))->setChecked(true);
    window.findChild<QCheckBox*>(QStringLiteral("stayInMemoryCheckBox"))->setChecked(false);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_TRUE(window.Tray()->State().Active());
    EXPECT_EQ(window.Tray()->State().Visibility(), lsc::kDesignVisibility & ~lsc::tvAutoHide);
}

TEST_F(MainWindowTest, TheWindowAndTheTrayGetThePaintedIconAfterTheFirstPaint)
{
    WriteWorld(false, 0);
    MainWindow window(kInteractive);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.Tray() != nullptr; }));
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    EXPECT_EQ(window.findChild<QSystemTrayIcon*>(QStringLiteral("JvTrayIcon1"))->icon().cacheKey(),
              window.windowIcon().cacheKey());

    // The radar as drawn: a white centre, a yellow computer up right, nothing in the corners.
    const QImage picture = window.windowIcon().pixmap(48).toImage();
    ASSERT_EQ(picture.size(), QSize(48, 48));
    EXPECT_EQ(picture.pixelColor(24, 24), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(35, 12), QColor(0xff, 0xcc, 0x33));
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(47, 47).alpha(), 0);
}

TEST_F(MainWindowTest, ComingBackIsNotANewShow)
{
    WriteWorld(false, 0);
    MainWindow window(kInteractive);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    window.findChild<QAction*>(QStringLiteral("Settings1"))->trigger();
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(pages->currentIndex(), 1) << "the pages were filled again";
}

/// Makes every file write of this process beyond a few bytes fail, as a full disk does; the
/// INI file's replacement then cannot be written. Root is bound by this limit too.
class FullDisk
{
public:
    FullDisk()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit tiny = m_old;
        tiny.rlim_cur = 8;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &m_old); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_old{};
};

void ExpectWriteErrorBox(QWidget* modal, const std::string& iniPath, int* boxes)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    ++*boxes;
    EXPECT_EQ(box->windowTitle(), QStringLiteral("LSC"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(), QStringLiteral("Unable to write to ") + QString::fromStdString(iniPath));
    box->accept();
}

TEST_F(MainWindowTest, FirstScanErrorShowsABoxThenTheWindowWithoutTimer)
{
    WriteWorld(true, 1);
    int boxes = 0;
    {
        // The launched script inherits the limit, so its marker tells nothing here.
        FullDisk full;
        testsupport::AnswerNextModal(
            [this, &boxes](QWidget* modal) { ExpectWriteErrorBox(modal, world.IniPath(), &boxes); },
            20000);
        MainWindow window(kExecute, 20ms);
        window.FormCreate();
        ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 20000));
        EXPECT_EQ(boxes, 1);
        EXPECT_FALSE(window.Timer().IsActive());
        QTest::qWait(100);
        EXPECT_EQ(Scans(), 0) << "the log could not be written either, and no tick came";
    }
}

TEST_F(MainWindowTest, TickErrorsShowOneBoxAtATimeAndTheTimerKeepsRunning)
{
    WriteWorld(true, 1);
    MainWindow window(kExecute, 100ms);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 20000));
    // The first scan stamped the profile with today; without that date again, every scan
    // has to write it, and every write fails.
    WriteWorld(true, 1);

    FullDisk full;
    int boxes = 0;
    int mostOpen = 0;
    bool timerRan = false;
    // Each box stays open for many periods; the ticks that fall due meanwhile wait. After the
    // third box the window is closed, as the errors would go on for as long as the disk is
    // full.
    const auto answerSlowly = [&](QWidget* modal) {
        QTest::qWait(200);
        mostOpen = std::max<int>(mostOpen, window.findChildren<QMessageBox*>().size());
        ExpectWriteErrorBox(modal, world.IniPath(), &boxes);
        if (boxes == 3) {
            timerRan = window.Timer().IsActive();
            QTimer::singleShot(0, &window, &QWidget::close);
        }
    };
    for (int i = 0; i < 3; ++i) {
        testsupport::AnswerNextModal(answerSlowly, 20000);
        const int expected = i + 1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes == expected; }, 20000)) << i;
    }
    // Closing saves the profile and the settings, which fails too and says so; the program
    // ends all the same.
    bool closeBoxShown = false;
    testsupport::AnswerNextModal(
        [&closeBoxShown](QWidget* modal) {
            closeBoxShown = modal->windowTitle() == QStringLiteral("LSC");
            modal->close();
        },
        20000);
    EXPECT_TRUE(RunsToTheEnd());
    EXPECT_TRUE(closeBoxShown);
    EXPECT_EQ(mostOpen, 1);
    EXPECT_TRUE(timerRan);
}

} // namespace
