// The windows of lsc and freshen on Windows: the main window, the profile editor writing
// %APPDATA%\Lanscout\Lanscout.ini, the settings page writing the log-on value of the Run key,
// the tray icon's menu and freshen's wizard. Runs on the offscreen and on the windows platform.

#include "common/platform/paths.h"
#include "common/platform/run_key.h"
#include "lsc/app/main_window.h"
#include "lsc/app/tray_icon.h"
#include "lsc/core/store.h"
#include "tests/support/temp_world.h"
#include "tests/windows/window_shots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

constexpr lsc::Switches kInteractive{false, false};

// What `reg query` of Windows itself says about the log-on value; empty when it has none.
std::string QueryRunValue()
{
    FILE* pipe = _popen(
        "reg query HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v Lanscout 2>nul", "r");
    if (pipe == nullptr)
        return {};
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    _pclose(pipe);
    return output;
}

class WindowsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        fs::create_directories(DataFolder());
        platform::DeleteRunValue("Lanscout");
    }
    void TearDown() override { platform::DeleteRunValue("Lanscout"); }

    std::string DataFolder() const { return m_world.ConfigHome() + "/Lanscout"; }
    std::string IniPath() const { return DataFolder() + "/Lanscout.ini"; }

    template <typename Widget> static Widget* Find(QWidget& window, const char* name)
    {
        auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    testsupport::TempWorld m_world;
};

TEST_F(WindowsWindowTest, TheMainWindowIsLscWithTheProductAndItsOwnVersionResource)
{
    WriteWholeFile(IniPath(), "[settings]\r\nShowIcon=0\r\n");
    lsc::MainWindow window(kInteractive);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("LSC"));
    EXPECT_EQ(Find<QLabel>(window, "productLabel")->text(), QStringLiteral("Lanscout"));
    // The suite carries the project's version resource, which the status line reads.
    EXPECT_EQ(Find<QLabel>(window, "versionLabel")->text(),
              QStringLiteral("Version: 1.0.0 (Build 1)"));
    windowshots::Save(&window, "lsc-main");
    window.findChild<QAction*>(QStringLiteral("About1"))->trigger();
    windowshots::Save(&window, "lsc-about");
}

// The same edits give the same bytes as the Linux build writes: the engine's own line ends
// and order, not the Windows profile functions'.
TEST_F(WindowsWindowTest, TheProfilesPageSavesAnEditedProfileIntoAppData)
{
    WriteWholeFile(IniPath(), "[settings]\r\nShowIcon=0\r\n[Office]\r\nHostName=old-host\r\n"
                              "Execute=C:\\tools\\office.bat\r\nDoIfFound=1\r\n"
                              "[Home]\r\nHostName=home-host\r\n");
    lsc::MainWindow window(kInteractive);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Retype(Find<QLineEdit>(window, "LabeledEdit2"), QStringLiteral("office-host"));
    QTest::mouseClick(Find<QRadioButton>(window, "notFoundRadioButton"), Qt::LeftButton);
    windowshots::Save(&window, "lsc-profiles");
    // Choosing another profile saves the one that was current, with all its keys.
    QListWidget* list = Find<QListWidget>(window, "ListBox1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());

    const fs::path appData = fs::path(std::getenv("APPDATA")) / "Lanscout" / "Lanscout.ini";
    EXPECT_EQ(fs::weakly_canonical(appData), fs::weakly_canonical(IniPath()));
    EXPECT_EQ(ReadWholeFile(appData.string()),
              "[settings]\r\nShowIcon=0\r\n[Office]\r\nHostName=office-host\r\n"
              "Execute=C:\\tools\\office.bat\r\nDoIfFound=0\r\nParameters=\r\nOnceAday=0\r\n"
              "NumberOfDays=1\r\nLastRunDate=\r\n[Home]\r\nHostName=home-host\r\n");
}

TEST_F(WindowsWindowTest, DoneWithStartUpTickedWritesTheRunValueThatRegSees)
{
    WriteWholeFile(IniPath(), "[settings]\r\nShowIcon=0\r\nLoadWithWindows=0\r\n");
    lsc::MainWindow window(kInteractive);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAction*>(QStringLiteral("Settings1"))->trigger();
    auto* startUp = Find<QCheckBox>(window, "loadWithWindowsCheckBox");
    EXPECT_EQ(startUp->text(), QStringLiteral("Execute at Windows start-up."));
    EXPECT_FALSE(startUp->isChecked());
    startUp->setChecked(true);
    windowshots::Save(&window, "lsc-settings");
    QTest::mouseClick(Find<QPushButton>(window, "Button1"), Qt::LeftButton);

    const std::string value = QueryRunValue();
    const std::string program = platform::GetExecutablePath();
    EXPECT_NE(value.find("Lanscout"), std::string::npos) << value;
    EXPECT_NE(value.find("\"" + program + "\" /execute"), std::string::npos) << value;

    // Cleared again, the value goes.
    window.findChild<QAction*>(QStringLiteral("Settings1"))->trigger();
    startUp->setChecked(false);
    QTest::mouseClick(Find<QPushButton>(window, "Button1"), Qt::LeftButton);
    EXPECT_EQ(QueryRunValue().find("Lanscout"), std::string::npos);
}

TEST_F(WindowsWindowTest, TheTrayMenuEndsTheProgramWithExit)
{
    WriteWholeFile(IniPath(), "[settings]\r\nShowIcon=1\r\n");
    lsc::MainWindow window(kInteractive);
    window.FormCreate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The tray icon is made just after the window's first paint.
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.Tray() != nullptr; }));
    EXPECT_TRUE(window.Tray()->State().Active());
    QMenu* menu = window.Tray()->Menu();
    ASSERT_NE(menu, nullptr);
    QAction* exitAction = nullptr;
    for (QAction* action : menu->actions()) {
        // The Windows notification area passes a left click on, so no "Restore" is needed.
        EXPECT_NE(action->text(), QStringLiteral("Restore"));
        if (action->text() == QStringLiteral("Exit"))
            exitAction = action;
    }
    ASSERT_NE(exitAction, nullptr);
    menu->adjustSize();
    windowshots::Save(menu, "lsc-tray-menu");
    QSignalSpy exitRequested(window.Tray(), &lsc::TrayIcon::ExitRequested);
    exitAction->trigger();
    EXPECT_EQ(exitRequested.count(), 1);
}

} // namespace
