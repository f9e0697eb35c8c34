#include "common/platform/logon_entry.h"
#include "common/platform/logon_entry_text.h"
#include "common/platform/paths.h"
#include "lsc/app/about_page.h"
#include "lsc/app/help_actions.h"
#include "lsc/app/settings_page.h"
#include "lsc/core/startup_entry.h"
#include "tests/common/ui/modal_answer.h"
#include "tests/common/ui/qt_printers.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_world.h"
#include "tests/support/unprivileged_rerun.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lsc {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// A settings page on its own window with a store of its own, in a world of its own.
class SettingsPageTest : public ::testing::Test
{
protected:
    SettingsPageTest() : m_workDir(MakeWorkDir(m_world)), m_page(m_store)
    {
        // Each test starts with a data folder but no INI file. The autostart folder is not made
        // here; a test that needs it beforehand creates it.
        fs::create_directories(DataFolder());
        m_page.resize(600, 340);
        // Showing the page settles the geometry of its children, which Toggle relies on when it
        // derives a click point from a box's height.
        m_page.show();
    }

    std::string DataFolder() const { return m_world.ConfigHome() + "/Lanscout"; }
    std::string IniPath() const { return DataFolder() + "/Lanscout.ini"; }
    std::string AutostartFolder() const { return m_world.ConfigHome() + "/autostart"; }
    std::string EntryPath() const { return AutostartFolder() + "/Lanscout.desktop"; }

    /// The page as the window shows it after "File > Settings".
    void Open(const std::string& iniContent)
    {
        // The file has to be in place before the reload, which fills the controls from it. An
        // empty string gives a file without keys, so the page shows its defaults.
        WriteWholeFile(IniPath(), iniContent);
        m_page.ReloadSettings();
    }

    template <typename Widget> Widget* Find(const char* name)
    {
        // The search covers the whole widget tree by object name, so a control inside a group box
        // is found as well. A wrong name or type gives null and a recorded failure that prints the
        // name, but does not end the test.
        auto* widget = m_page.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QCheckBox* CheckBox(const char* name) { return Find<QCheckBox>(name); }
    /// Clicks a check box on its box: the row is wider than its caption, and a click beyond
    /// the caption does not count.
    void Toggle(const char* name)
    {
        QCheckBox* box = CheckBox(name);
        // Six pixels from the left edge and half way down: a box 20 pixels high is clicked at (6,
        // 10).
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    QSpinBox* Minutes() { return Find<QSpinBox>("repeatMinutesSpinBox"); }
    QLineEdit* ExecDir() { return Find<QLineEdit>("defaultExecDirLineEdit"); }
    QLineEdit* Editor() { return Find<QLineEdit>("defaultEditorLineEdit"); }

    /// Presses "Done"; true when the page reported that it is done.
    bool PressDone()
    {
        // The spy must exist before the click, because the signal is counted as soon as mouseClick
        // returns. Two emissions for one click would also give false.
        QSignalSpy done(&m_page, &SettingsPage::DonePressed);
        QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
        return done.count() == 1;
    }

    /// Presses "Done" expecting the error box; returns its title and text.
    std::pair<QString, QString> PressDoneExpectingError()
    {
        QString title;
        QString text;
        // The answer is set up before the click, since the modal box keeps the click from
        // returning until it is closed. If no box appears, both strings stay empty and the
        // caller's comparisons fail. The ASSERT inside leaves only the lambda, not the test.
        testsupport::AnswerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            title = box->windowTitle();
            text = box->text();
            // Closing comes last: the title and text are copied out while the box is still open.
            box->accept();
        });
        EXPECT_FALSE(PressDone());
        return {title, text};
    }

    // The store falls back to the working folder when the data folder is refused, so each test
    // gets one of its own.
    static std::string MakeWorkDir(const testsupport::TempWorld& world)
    {
        // Static, with the world passed in, because it runs from the constructor's initialiser
        // list while the rest of the fixture is not built yet. The folder must exist before it can
        // become the working folder.
        fs::create_directories(world.Root() / "cwd");
        return world.Root() / "cwd";
    }

    // The order of these four members matters. The world comes first because the working folder
    // lies in it, the working folder precedes the store that may fall back to it, and the page
    // takes the store. Destruction runs in reverse, so the page goes before its store and the
    // world goes last.
    testsupport::TempWorld m_world;
    testsupport::ScopedWorkingDirectory m_workDir;
    Store m_store;
    SettingsPage m_page;
};

TEST_F(SettingsPageTest, ControlsHaveTheirCaptionsAndLimits)
{
    EXPECT_EQ(Find<QGroupBox>("settingsGroupBox")->title(), QStringLiteral(" Program settings "));
    // In Linux words: this is the log-on entry of the desktop session.
    EXPECT_EQ(CheckBox("loadWithWindowsCheckBox")->text(), QStringLiteral("Execute at log-on."));
    EXPECT_EQ(CheckBox("stayInMemoryCheckBox")->text(),
              QStringLiteral("Don't unload from memory and scan neighborhood every:"));
    EXPECT_EQ(CheckBox("hideBatchCheckBox")->text(),
              QStringLiteral("Hide batch files windows when executing."));
    EXPECT_EQ(CheckBox("showIconCheckBox")->text(),
              QStringLiteral("Show icon in the system tray when running."));
    EXPECT_EQ(Minutes()->minimum(), 0);
    EXPECT_EQ(Minutes()->maximum(), 133920);
    EXPECT_EQ(Find<QPushButton>("Button1")->text(), QStringLiteral("Done"));
    EXPECT_EQ(Find<QPushButton>("Button9")->text(), QStringLiteral("Browse ..."));
    EXPECT_EQ(Find<QPushButton>("Button10")->text(), QStringLiteral("Browse ..."));
    // The edits are found by the captions above them.
    EXPECT_EQ(Find<QLabel>("editorLabel")->buddy(), Editor());
    EXPECT_EQ(Find<QLabel>("execDirLabel")->text(),
              QStringLiteral("Default directory for the execution of programs or batch files:"));
    EXPECT_EQ(Find<QLabel>("execDirLabel")->buddy(), ExecDir());
}

TEST_F(SettingsPageTest, DoneWithoutChangesWritesAllSevenKeysAndTheEntry)
{
    Open("");
    // Without a stored key the folder defaults to that of the running executable, which here is
    // the test program itself.
    EXPECT_EQ(ExecDir()->text(),
              QString::fromStdString(platform::FolderOf(platform::GetExecutablePath())));
    EXPECT_TRUE(PressDone());
    // The whole file is compared, so the section header, the order of the keys and the final
    // newline are fixed as well as the default values.
    EXPECT_EQ(ReadWholeFile(IniPath()),
              "[settings]\nLoadWithWindows=1\nStayInMemory=0\nRepeatMinutes=15\nHideBatch=1\n"
              "ShowIcon=1\nDefaultEditor=notepad.exe\nDefaultExecDir="
                  + platform::FolderOf(platform::GetExecutablePath()) + "\n");
    EXPECT_TRUE(fs::exists(EntryPath()));
}

// The tray belongs to the window, which follows SettingsApplied; by then the file and the
// record must already hold the new value.
TEST_F(SettingsPageTest, SettingsAppliedFollowsTheWriteWithTheNewTrayOption)
{
    Open("[settings]\nShowIcon=1\n");
    std::vector<std::pair<bool, std::string>> seen;
    QObject::connect(&m_page, &SettingsPage::SettingsApplied, [&] {
        // Both values are read while the signal is being delivered. Reading them after PressDone
        // could not tell a write before the signal from one after it.
        seen.emplace_back(m_store.Record().ShowIcon, ReadWholeFile(IniPath()));
    });
    ASSERT_TRUE(CheckBox("showIconCheckBox")->isChecked());
    // The option goes from 1 to 0 and back to 1, so the check fails for a record or file that lags
    // one step behind.
    Toggle("showIconCheckBox");
    EXPECT_TRUE(PressDone());
    Toggle("showIconCheckBox");
    EXPECT_TRUE(PressDone());

    // Fatal on a mismatch, because the lines below index both elements.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].first);
    EXPECT_NE(seen[0].second.find("ShowIcon=0\n"), std::string::npos) << seen[0].second;
    EXPECT_TRUE(seen[1].first);
    EXPECT_NE(seen[1].second.find("ShowIcon=1\n"), std::string::npos) << seen[1].second;
}

TEST_F(SettingsPageTest, StartUpOptionDeletesAndCreatesTheEntry)
{
    Open("[settings]\nLoadWithWindows=1\n");
    EXPECT_TRUE(PressDone());
    ASSERT_TRUE(fs::exists(EntryPath()));
    // The struct keyword is required because a function named stat exists too; the empty braces
    // zero the fields.
    struct stat first
    {
    };
    ASSERT_EQ(stat(EntryPath().c_str(), &first), 0);
    // Applying again leaves the entry's file as it is.
    EXPECT_TRUE(PressDone());
    struct stat second
    {
    };
    ASSERT_EQ(stat(EntryPath().c_str(), &second), 0);
    // Writing a new file and renaming it over the entry would change the inode number, so equal
    // numbers rule out such a replacement.
    EXPECT_EQ(second.st_ino, first.st_ino);

    // Switching off removes the entry and switching on creates it again, both from the same page
    // without a reload between them.
    Toggle("loadWithWindowsCheckBox");
    EXPECT_TRUE(PressDone());
    EXPECT_FALSE(fs::exists(EntryPath()));
    EXPECT_NE(ReadWholeFile(IniPath()).find("LoadWithWindows=0\n"), std::string::npos);
    Toggle("loadWithWindowsCheckBox");
    EXPECT_TRUE(PressDone());
    EXPECT_TRUE(fs::exists(EntryPath()));
}

TEST_F(SettingsPageTest, AnExistingEntryWithOtherContentStaysUnchangedWhileItsProgramIsThere)
{
    fs::create_directories(AutostartFolder());
    const std::string other = AutostartFolder() + "/lanscout.desktop";
    const std::string program = m_world.Root() / "elsewhere-lsc";
    WriteWholeFile(program, "");
    const std::string content = "[Desktop Entry]\nExec=" + program + " -Execute\n";
    WriteWholeFile(other, content);
    Open("[settings]\nLoadWithWindows=1\n");
    EXPECT_TRUE(PressDone());
    EXPECT_EQ(ReadWholeFile(other), content);
    EXPECT_FALSE(fs::exists(EntryPath()));

    // Once that program is gone, the next "Done" makes the entry start this one.
    fs::remove(program);
    EXPECT_TRUE(PressDone());
    EXPECT_EQ(
        ReadWholeFile(other),
        platform::DesktopEntryText("Lanscout", StartupEntryCommand(platform::GetExecutablePath())));
    EXPECT_FALSE(fs::exists(EntryPath()));
}

TEST_F(SettingsPageTest, MinutesAreBroughtIntoTheirRange)
{
    struct Case
    {
        const char* stored;
        int shown;
    };
    // Numbers outside the range go to the nearer limit, so 200000 shows 133920 and -5 shows 0. The
    // limits themselves pass unchanged, and text that is no number gives the default 15 rather
    // than 0.
    for (const Case c : {Case{"200000", 133920}, Case{"-5", 0}, Case{"133920", 133920},
                         Case{"0", 0}, Case{"abc", 15}}) {
        Open(std::string("[settings]\nRepeatMinutes=") + c.stored + "\n");
        EXPECT_EQ(Minutes()->value(), c.shown) << c.stored;
        EXPECT_TRUE(PressDone());
        // "Done" without an edit replaces the stored text with the corrected number. The newline
        // in the search keeps 15 from matching a longer number such as 150.
        EXPECT_NE(ReadWholeFile(IniPath()).find("RepeatMinutes=" + std::to_string(c.shown) + "\n"),
                  std::string::npos)
            << c.stored;
    }
}

TEST_F(SettingsPageTest, TypedMinutesAreStoredAndAnEmptyBoxGivesZero)
{
    Open("[settings]\nRepeatMinutes=15\n");
    QSpinBox* minutes = Minutes();
    // With the old text selected, the typed digits replace it; otherwise 90 would be added to the
    // 15 already there.
    minutes->selectAll();
    QTest::keyClicks(minutes, QStringLiteral("90"));
    EXPECT_TRUE(PressDone());
    EXPECT_EQ(m_store.Record().RepeatMinutes, 90);
    minutes->selectAll();
    QTest::keyClick(minutes, Qt::Key_Delete);
    // Calls the transfer to the record directly instead of pressing "Done". The emptied box must
    // count as 0, not as the 90 it held before.
    m_page.ScreenToSettings();
    EXPECT_EQ(m_store.Record().RepeatMinutes, 0);
}

// A number typed beyond the range is taken as typed and brought into the range when the box is
// left, not cut short by refusing its last digit.
TEST_F(SettingsPageTest, TypedMinutesBeyondTheRangeAreCorrectedOnLeavingTheBox)
{
    struct Case
    {
        const char* typed;
        int corrected;
    };
    for (const Case c : {Case{"200000", 133920}, Case{"-5", 0}, Case{"99999999999999", 133920},
                         Case{"133920", 133920}, Case{"42", 42}}) {
        Open("[settings]\nRepeatMinutes=15\n");
        // Only an active window moves the focus, and leaving the box is what corrects it.
        m_page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_page));
        QSpinBox* minutes = Minutes();
        minutes->setFocus();
        minutes->selectAll();
        QTest::keyClicks(minutes, QString::fromLatin1(c.typed));
        EXPECT_EQ(minutes->cleanText(), QString::fromLatin1(c.typed)) << c.typed;
        EXPECT_TRUE(PressDone()) << c.typed;
        EXPECT_EQ(minutes->value(), c.corrected) << c.typed;
        EXPECT_EQ(m_store.Record().RepeatMinutes, c.corrected) << c.typed;
    }
}

// The stored name that stands for the desktop's text editor is not shown as a Windows program:
// the edit is empty and says what it stands for, and stays that name when applied.
TEST_F(SettingsPageTest, TheDesktopEditorShowsInItsOwnWords)
{
    Open("[settings]\nDefaultEditor=notepad.exe\n");
    EXPECT_EQ(Editor()->text(), QString());
    EXPECT_EQ(Editor()->placeholderText(), QStringLiteral("the desktop's text editor"));
    EXPECT_TRUE(PressDone());
    EXPECT_NE(ReadWholeFile(IniPath()).find("DefaultEditor=notepad.exe\n"), std::string::npos);
    QTest::keyClicks(Editor(), QStringLiteral("/usr/bin/kate"));
    EXPECT_TRUE(PressDone());
    EXPECT_NE(ReadWholeFile(IniPath()).find("DefaultEditor=/usr/bin/kate\n"), std::string::npos);
}

// "Settings" and "About" both reload the page, so edits that were not applied are gone.
TEST_F(SettingsPageTest, ReloadingDiscardsUnappliedEdits)
{
    Open("[settings]\nStayInMemory=0\nRepeatMinutes=20\nDefaultEditor=gedit\n");
    // One edit for each kind of control: a check box, a spin box and a line edit.
    Toggle("stayInMemoryCheckBox");
    Minutes()->setValue(99);
    Editor()->clear();
    QTest::keyClicks(Editor(), QStringLiteral("kate"));

    m_page.ReloadSettings();
    EXPECT_FALSE(CheckBox("stayInMemoryCheckBox")->isChecked());
    EXPECT_EQ(Minutes()->value(), 20);
    EXPECT_EQ(Editor()->text(), QStringLiteral("gedit"));
    // The file is the same to the byte: reloading neither saves the edits nor adds the keys that
    // are absent, as "Done" would.
    EXPECT_EQ(ReadWholeFile(IniPath()),
              "[settings]\nStayInMemory=0\nRepeatMinutes=20\nDefaultEditor=gedit\n");
}

TEST_F(SettingsPageTest, BrowseCancelledEmptiesTheFolderButKeepsTheEditor)
{
    Open("[settings]\nDefaultExecDir=/opt/tools\nDefaultEditor=gedit\n");
    // Each call answers a single dialog and must precede the click that opens it, hence the second
    // call before the other button.
    testsupport::AnswerNextModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    QTest::mouseClick(Find<QPushButton>("Button10"), Qt::LeftButton);
    EXPECT_EQ(ExecDir()->text(), QString());
    testsupport::AnswerNextModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    QTest::mouseClick(Find<QPushButton>("Button9"), Qt::LeftButton);
    EXPECT_EQ(Editor()->text(), QStringLiteral("gedit"));

    EXPECT_TRUE(PressDone());
    // The emptied folder is stored as a key with no value. It is neither left out nor replaced by
    // the default folder.
    EXPECT_NE(ReadWholeFile(IniPath()).find("DefaultExecDir=\n"), std::string::npos);
    EXPECT_NE(ReadWholeFile(IniPath()).find("DefaultEditor=gedit\n"), std::string::npos);
}

TEST_F(SettingsPageTest, BrowseForTheFolderTakesTheChosenOne)
{
    Open("");
    const std::string chosen = m_world.Root() / "tools";
    fs::create_directories(chosen);
    testsupport::AnswerNextModal([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        // Stops the lambda before a null pointer is used, should the modal window be something
        // other than Qt's own file dialog.
        ASSERT_NE(files, nullptr);
        files->setDirectory(QString::fromStdString(chosen));
        // QFileDialog declares accept as protected while QDialog has it public. The function is
        // virtual, so the file dialog's own version still runs.
        qobject_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(Find<QPushButton>("Button10"), Qt::LeftButton);
    EXPECT_EQ(ExecDir()->text(), QString::fromStdString(chosen));
}

TEST_F(SettingsPageTest, ReadOnlyIniFileShowsTheBoxAndStaysOnThePage)
{
    // Permission bits do not hold back root, so the body has meaning only where they apply to this
    // process.
    if (!testsupport::RunsWithFilePermissions())
        return;
    Open("[settings]\nShowIcon=1\n");
    // The file can only be locked after Open, which has to write it first.
    fs::permissions(IniPath(), fs::perms::owner_read);
    // Nor may the store fall back to a file in the working folder.
    fs::permissions(fs::current_path(), fs::perms::owner_read | fs::perms::owner_exec);
    QSignalSpy applied(&m_page, &SettingsPage::SettingsApplied);
    Toggle("showIconCheckBox");
    // Makes sure that the click took effect; otherwise the later check that the edit survived
    // would prove nothing.
    ASSERT_FALSE(CheckBox("showIconCheckBox")->isChecked());

    const auto [title, text] = PressDoneExpectingError();
    EXPECT_EQ(title, QStringLiteral("LSC"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to write to "))) << text.toStdString();
    EXPECT_EQ(applied.count(), 0);
    // The INI text has no LoadWithWindows key, so the option is on by default and an entry would
    // be due. Its absence shows that the failed INI write ended the apply before that step.
    EXPECT_FALSE(fs::exists(EntryPath()));
    // The edit is still on the page, so "Done" can be pressed again once the file is writable.
    EXPECT_FALSE(CheckBox("showIconCheckBox")->isChecked());
    // Only the INI file becomes writable again. The working folder stays locked during the second
    // press, so that press can succeed only through the data folder.
    fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(PressDone());
    fs::permissions(fs::current_path(), fs::perms::owner_all);
    // Neither attempt left a fallback file in the working folder.
    EXPECT_TRUE(fs::is_empty(fs::current_path()));
    EXPECT_NE(ReadWholeFile(IniPath()).find("ShowIcon=0\n"), std::string::npos);
}

// The ways an autostart folder refuses the entry.
enum class RefusingFolder
{
    // Needs no mount, unlike the two disk cases.
    NoPermission,
    FullDisk,
    ReadOnlyDisk,
};

// Names the case in test listings, which would otherwise show its bytes.
void PrintTo(RefusingFolder folder, std::ostream* out)
{
    switch (folder) {
    case RefusingFolder::NoPermission:
        *out << "NoPermission";
        return;
    case RefusingFolder::FullDisk:
        *out << "FullDisk";
        return;
    case RefusingFolder::ReadOnlyDisk:
        *out << "ReadOnlyDisk";
        return;
    }
}

// Runs its test once for each way of refusing. Refuse comes before the page is applied, and Mend
// only after Refuse returned true, since it undoes what that same case set up.
class SettingsPageAutostartTest : public SettingsPageTest,
                                  public ::testing::WithParamInterface<RefusingFolder>
{
protected:
    /// False when the case needs a disk of its own and none can be mounted here.
    bool Refuse()
    {
        if (GetParam() == RefusingFolder::NoPermission) {
            fs::create_directories(AutostartFolder());
            // Reading and searching stay allowed so that the test can still list the folder, while
            // creating a file in it fails.
            fs::permissions(AutostartFolder(), fs::perms::owner_read | fs::perms::owner_exec);
            return true;
        }
        // A small disk of its own, so that filling it or making it read-only touches nothing
        // of the machine's.
        m_disk.emplace(AutostartFolder());
        if (!m_disk->Mounted())
            return false;
        if (GetParam() == RefusingFolder::FullDisk)
            m_disk->Fill();
        else
            EXPECT_TRUE(m_disk->MakeReadOnly());
        return true;
    }

    /// Makes the folder take the entry again.
    bool Mend()
    {
        switch (GetParam()) {
        case RefusingFolder::NoPermission:
            fs::permissions(AutostartFolder(), fs::perms::owner_all);
            return true;
        case RefusingFolder::FullDisk:
            // Deleting the filler frees the space. The result is false when there was no such
            // file, so the caller notices a disk that was not filled as expected.
            return fs::remove(AutostartFolder() + "/filler");
        case RefusingFolder::ReadOnlyDisk:
            // A remount without the read-only flag makes the disk writable again. The source, type
            // and data arguments are not needed for that and stay null.
            return mount(nullptr, AutostartFolder().c_str(), nullptr, MS_REMOUNT, nullptr) == 0;
        }
        // Not reached for the three enumerators; it gives the function a result after a switch
        // that has no default.
        return false;
    }

    // Stays empty in the permission case. As a member of the derived class it is destroyed before
    // the base's m_world, so the disk object goes before the world that contains its mount folder.
    std::optional<testsupport::SmallTmpfs> m_disk;
};

// The box of a refused entry comes after the INI file was written. Nothing but that file
// changed, nothing is left in the folder, and the edit stays on the page, so "Done" writes
// the entry once the folder takes it again.
TEST_P(SettingsPageAutostartTest, RefusedEntryShowsTheBoxAfterTheIniWasWritten)
{
    // The cases have opposite needs: permission bits count only for a process without root's
    // rights, while mounting a disk requires them.
    if (GetParam() == RefusingFolder::NoPermission && !testsupport::RunsWithFilePermissions())
        return;
    if (!Refuse())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // Taken after Refuse, so that on the full disk the filler is part of the list. An equal list
    // later shows that the failed attempt left no partial file.
    const std::vector<std::string> before = testsupport::SortedEntries(AutostartFolder());
    Open("[settings]\nLoadWithWindows=1\nRepeatMinutes=5\n");
    QSignalSpy applied(&m_page, &SettingsPage::SettingsApplied);
    // Differs from the 5 in the file, so a 7 found there later can only come from this edit.
    Minutes()->setValue(7);

    const auto [title, text] = PressDoneExpectingError();
    EXPECT_EQ(title, QStringLiteral("LSC"));
    EXPECT_EQ(text, QStringLiteral("Failed to set data for 'Lanscout'"));
    EXPECT_EQ(applied.count(), 0);
    // The INI write is kept although the apply failed afterwards; nothing rolls it back.
    EXPECT_NE(ReadWholeFile(IniPath()).find("RepeatMinutes=7\n"), std::string::npos);
    EXPECT_EQ(testsupport::SortedEntries(AutostartFolder()), before);
    EXPECT_EQ(testsupport::SortedEntries(DataFolder()), std::vector<std::string>{"Lanscout.ini"});
    EXPECT_TRUE(fs::is_empty(fs::current_path()));

    ASSERT_TRUE(Mend());
    EXPECT_EQ(Minutes()->value(), 7);
    EXPECT_TRUE(PressDone());
    // The count was 0 after the refused press, so this one signal belongs to the press that
    // succeeded.
    EXPECT_EQ(applied.count(), 1);
    // The leading newline requires Exec to start a line, so a TryExec key would not match.
    EXPECT_NE(ReadWholeFile(EntryPath()).find("\nExec="), std::string::npos);
    EXPECT_EQ(testsupport::SortedEntries(AutostartFolder()),
              std::vector<std::string>{"Lanscout.desktop"});
}

INSTANTIATE_TEST_SUITE_P(Folders, SettingsPageAutostartTest,
                         ::testing::Values(RefusingFolder::NoPermission, RefusingFolder::FullDisk,
                                           RefusingFolder::ReadOnlyDisk),
                         [](const auto& test) {
                             // The returned text becomes the last part of the test's name, so each
                             // value needs its own, made of characters that are valid there.
                             switch (test.param) {
                             case RefusingFolder::NoPermission:
                                 return "NoPermission";
                             case RefusingFolder::FullDisk:
                                 return "FullDisk";
                             case RefusingFolder::ReadOnlyDisk:
                                 return "ReadOnlyDisk";
                             }
                             return "";
                         });

TEST(AboutPage, ShowsTheVersionTheLinkAndTheCredit)
{
    AboutPage page;
    page.show();
    EXPECT_EQ(page.findChild<QGroupBox*>(QStringLiteral("aboutGroupBox"))->title(),
              QStringLiteral(" About "));
    auto* version = page.findChild<QLabel*>(QStringLiteral("aboutVersionLabel"));
    // The label has a placeholder until ShowVersion is called.
    EXPECT_EQ(version->text(), QStringLiteral("unknown"));
    page.ShowVersion(QStringLiteral("1.0.0 (Build 1)"));
    EXPECT_EQ(version->text(), QStringLiteral("1.0.0 (Build 1)"));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("versionCaptionLabel"))->text(),
              QStringLiteral("Lanscout version: "));
    auto* link = page.findChild<QLabel*>(QStringLiteral("Label4"));
    EXPECT_EQ(link->accessibleName(), HomePageAddress());
    // The label's text is markup, so the address appears there in escaped form, with & written as
    // &amp;. The accessible name above holds it plain.
    EXPECT_TRUE(link->text().contains(HomePageAddress().toHtmlEscaped()));
    EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("creditLabel"))->text().isEmpty());

    QSignalSpy done(&page, &AboutPage::DonePressed);
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("Button5")), Qt::LeftButton);
    EXPECT_EQ(done.count(), 1);
}

// The default build names a host under ".example", which cannot exist: help and home page then
// open the documents that the build made.
TEST(HelpActions, WithoutARealSiteTheAddressesAreTheLocalDocuments)
{
    const QString manual = ManualAddress();
    const QString home = HomePageAddress();
    // MAKER_HOST is a string literal that the build defines, so a given build runs just one of the
    // two branches.
    if (QStringLiteral(MAKER_HOST).endsWith(QStringLiteral(".example"))) {
        EXPECT_TRUE(manual.endsWith(QStringLiteral("/manual.html"))) << manual.toStdString();
        // The check needs a plain file path; an address with a file scheme in front would not
        // pass.
        EXPECT_TRUE(fs::is_regular_file(manual.toStdString())) << manual.toStdString();
        EXPECT_TRUE(home.endsWith(QStringLiteral("/README.md"))) << home.toStdString();
        EXPECT_TRUE(fs::is_regular_file(home.toStdString())) << home.toStdString();
    } else {
        EXPECT_EQ(manual, QStringLiteral("http://" MAKER_HOST "/lsc/manual.html"));
        EXPECT_EQ(home, QStringLiteral("http://" MAKER_HOST "/lsc/"));
    }
}

// Set only in the forked child of the last test, to tell the disabled test that it is running as
// the program.
constexpr const char* kWizardChildFlag = "LSC_SETTINGS_TEST_WIZARD_CHILD";

// Run only as the program of the next test, from a copy of this executable in the install
// folder: "Check for updates" as the Help menu gives it.
TEST(HelpActions, DISABLED_StartUpdateWizardAsTheProgram)
{
    if (std::getenv(kWizardChildFlag) == nullptr)
        GTEST_SKIP();
    // The test ends right after this call and the process then exits, which the parent observes
    // with waitpid.
    StartUpdateWizard(nullptr);
}

TEST(HelpActions, CheckForUpdatesStartsFreshenFromTheProgramsFolderWithoutWaiting)
{
    const testsupport::TempWorld world;
    // The space in the name shows whether the path reaches the new process in one piece.
    const std::string install = world.Root() / "install dir";
    const std::string elsewhere = world.Root() / "elsewhere";
    fs::create_directories(install);
    fs::create_directories(elsewhere);
    const std::string program = install + "/lsc";
    // The link is resolved first so that the real executable is copied. Running the copy makes the
    // install folder the program's own folder.
    fs::copy_file(fs::read_symlink("/proc/self/exe"), program);
    // The stand-in records how it was started, then waits to be released: the program must
    // have ended by then, so it did not wait for the wizard.
    const std::string marker = world.Root() / "marker";
    const std::string release = world.Root() / "release";
    const std::string ended = world.Root() / "ended";
    // The record goes to a .part file and is then renamed, so the marker is complete once it
    // exists. The loop also ends when the install folder disappears, so a failed test does not
    // leave the script waiting for ever.
    WriteWholeFile(install + "/freshen", "#!/bin/sh\n{ pwd; echo \"$0\"; echo \"$#\"; } > '"
                                             + marker
                                             + ".part'\n"
                                               "mv '"
                                             + marker + ".part' '" + marker
                                             + "'\n"
                                               "while [ ! -e '"
                                             + release + "' ] && [ -d '" + install
                                             + "' ]; do sleep 0.05; done\n"
                                               "touch '"
                                             + ended + "'\n");
    fs::permissions(install + "/freshen", fs::perms::owner_all);
    // A freshen in the working folder and on PATH must not be taken instead.
    WriteWholeFile(elsewhere + "/freshen", "#!/bin/sh\ntouch '" + marker + ".wrong'\n");
    fs::permissions(elsewhere + "/freshen", fs::perms::owner_all);
    // The folder with the wrong freshen goes in front. The old value is kept behind it because the
    // script needs mv, sleep and touch.
    const testsupport::ScopedEnv path("PATH", elsewhere + ":" + std::getenv("PATH"));

    const pid_t child = fork();
    // The child only changes folder, sets the flag and replaces itself. On failure it leaves with
    // _exit, which skips the exit handlers and the rest of the tests inherited from the parent;
    // 126 and 127 tell the two failures apart.
    if (child == 0) {
        if (chdir(elsewhere.c_str()) != 0)
            _exit(126);
        setenv(kWizardChildFlag, "1", 1);
        // The filter alone would not run a test with the DISABLED_ prefix, so both options are
        // needed.
        execl(program.c_str(), program.c_str(), "--gtest_also_run_disabled_tests",
              "--gtest_filter=HelpActions.DISABLED_StartUpdateWizardAsTheProgram",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // If the program waited for the wizard, this call would not return, because the release file
    // is created only further down.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(release));

    // The wizard runs independently of the ended program, so its marker may appear later; the wait
    // is limited to 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(marker); }, 20000));
    WriteWholeFile(release, "");
    // The script gets this far only after the release, which shows that the wizard outlived the
    // program that started it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(ended); }, 20000));
    // The three lines are the working folder, the path used to start the script and the number of
    // arguments. The wizard keeps the caller's working folder, but is itself found through the
    // program's folder and gets no arguments.
    EXPECT_EQ(ReadWholeFile(marker), elsewhere + "\n" + install + "/freshen\n0\n");
    EXPECT_FALSE(fs::exists(marker + ".wrong"));
}

} // namespace
} // namespace lsc
