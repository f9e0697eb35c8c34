/*
 * Drives the folder and file pickers through real Qt dialogs, and checks the helpers that place a
 * dialog, translate Windows filter strings and turn addresses into URLs. A picker call blocks
 * until its dialog closes, so each test first arms AnswerNextModal with a lambda that types,
 * confirms, inspects or cancels, and then makes the call and checks what it returned. The fixture
 * gives each of its tests a folder tree and a current directory inside it, which relative
 * addresses and the file picker's fallback folder depend on.
 */
#include "common/ui/shell_helpers.h"
#include "tests/common/ui/modal_answer.h"
#include "tests/common/ui/qt_printers.h"
#include "tests/support/temp_world.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QtCore/qtestsupport_core.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

using testsupport::AnswerNextModal;

// Records a failure and returns null for another kind of window, so callers test the result before
// using it. Such a window is then left open, and AnswerNextModal closes it after its timeout.
QFileDialog* AsFileDialog(QWidget* window)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    EXPECT_NE(dialog, nullptr) << "the modal window is not a file dialog";
    return dialog;
}

// QFileDialog hides its accept() behind its protected override; through the base class it
// runs the dialog's own checks, as the OK button does.
void Confirm(QFileDialog* dialog)
{
    static_cast<QDialog*>(dialog)->accept();
}

// Types a name into the dialog's name field, as the user does. (selectFile() is no substitute:
// it leaves that field alone while the field has the focus.)
void TypeName(QFileDialog* dialog, const QString& name)
{
    // The object name Qt gives the field in its own dialog, so this works only while the picker
    // does not use a native one. A failed ASSERT leaves just this helper; the caller goes on to
    // its next step.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr) << "the dialog has no name field";
    edit->setText(name);
}

// A folder tree of its own for each test, which is also the current directory's parent:
// alpha/, beta/inner/, files/ (with some files), file.txt and work/ (the current directory).
class ShellHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Links in the temporary path are resolved once here. The system reports the current
        // directory with links resolved, and the tests compare paths as text.
        m_root = QDir(QString::fromStdString(m_dir.Path().string())).canonicalPath();
        for (const char* folder : {"alpha", "beta/inner", "files", "work"})
            ASSERT_TRUE(QDir(m_root).mkpath(QString::fromLatin1(folder)));
        // RUN.BAT is in capitals to show that patterns match without regard to case; a.txt and
        // d.sh are there to be filtered out by the batch patterns.
        for (const char* file : {"file.txt", "files/a.txt", "files/RUN.BAT", "files/b.bat",
                                 "files/c.cmd", "files/d.sh"})
            testsupport::WriteWholeFile((m_dir.Path() / file).string(), "x");
        // Saved before the change below, because the current directory belongs to the whole
        // process and would carry over into later tests.
        m_oldCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Path("work")));
    }

    // Runs before the members are destroyed, so the process has left work/ by the time m_dir goes
    // away.
    void TearDown() override { QDir::setCurrent(m_oldCurrent); }

    // A plain join under the root: a trailing slash in `relative` is kept, which the folder picker
    // test relies on for its "beta/inner/" entry.
    QString Path(const QString& relative) const { return m_root + u'/' + relative; }
    QString Path(const char* relative) const { return Path(QString::fromLatin1(relative)); }

    testsupport::TempDir m_dir;
    QString m_root;
    QString m_oldCurrent;
};

TEST_F(ShellHelpersTest, FolderPickerReturnsTheChosenFolderWithoutTrailingSlash)
{
    struct Case
    {
        const char* name;
        QString entry;
        QString expected;
    };
    // The slash is dropped from "beta/inner/" but has to stay on "/", where it is the whole path.
    const std::vector<Case> cases = {
        {"folder", Path("alpha"), Path("alpha")},
        {"entry with a trailing slash", Path("beta/inner/"), Path("beta/inner")},
        {"root", QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const Case& c : cases) {
        for (unsigned flags : {ui::kAnyFolder, ui::kOnlyFileSystemFolders}) {
            // Armed before the call that blocks. The lambda may capture the loop's variables by
            // reference because the dialog is answered and closed before BrowseForFolder returns.
            AnswerNextModal([&](QWidget* window) {
                if (QFileDialog* dialog = AsFileDialog(window)) {
                    TypeName(dialog, c.entry);
                    Confirm(dialog);
                }
            });
            EXPECT_EQ(ui::BrowseForFolder(nullptr, QStringLiteral("Select a folder"), flags),
                      c.expected)
                << c.name << ", flags " << flags;
        }
    }
}

TEST_F(ShellHelpersTest, FolderPickerCancelledGivesEmptyEvenAfterAFolderWasSelected)
{
    for (unsigned flags : {ui::kAnyFolder, ui::kOnlyFileSystemFolders}) {
        AnswerNextModal([&](QWidget* window) {
            if (QFileDialog* dialog = AsFileDialog(window)) {
                // Typed before the cancel, so a picker that returned the dialog's selection
                // without looking at how it ended would give "alpha" and fail.
                TypeName(dialog, Path("alpha"));
                dialog->reject();
            }
        });
        EXPECT_EQ(ui::BrowseForFolder(nullptr, QStringLiteral("Select a folder"), flags), QString())
            << "flags " << flags;
    }
}

TEST_F(ShellHelpersTest, OnlyFileSystemFoldersRefusesWhatIsNotAnExistingLocalFolder)
{
    // The dialog is confirmed directly, past its own check, so that an entry which is gone by
    // the time the choice is returned (or never was a folder) reaches the flag test.
    struct Case
    {
        const char* name;
        unsigned flags;
        QString entry;
        QString expected;
    };
    // The missing folder appears under both flags: refused by the one and returned as typed by the
    // other, so the refusal comes from the flag and not from the dialog.
    const std::vector<Case> cases = {
        {"missing folder", ui::kOnlyFileSystemFolders, Path("missing"), QString()},
        {"regular file", ui::kOnlyFileSystemFolders, Path("file.txt"), QString()},
        {"network address typed in", ui::kOnlyFileSystemFolders,
         QStringLiteral("smb://server/share"), QString()},
        {"existing folder", ui::kOnlyFileSystemFolders, Path("alpha"), Path("alpha")},
        {"missing folder, any folder allowed", ui::kAnyFolder, Path("missing"), Path("missing")},
    };
    for (const Case& c : cases) {
        AnswerNextModal([&](QWidget* window) {
            if (QFileDialog* dialog = AsFileDialog(window)) {
                // Sets a known folder first, so that what the dialog makes of an entry such as the
                // smb address does not depend on where it happened to open.
                dialog->setDirectory(m_root);
                TypeName(dialog, c.entry);
                // done() ends the dialog with the given result and skips the checks that accept()
                // would make. The cast is needed because QFileDialog declares its override
                // protected.
                static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            }
        });
        EXPECT_EQ(ui::BrowseForFolder(nullptr, QStringLiteral("Select a folder"), c.flags),
                  c.expected)
            << c.name;
    }
}

// The position is half the work area less half the window, with the area's own left and top
// ignored. 1920 and 500 give 960 - 250 = 710. The odd sizes 1025 and 301 give 512 - 150 = 362. An
// area starting at x = 64 with width 1856 gives 928 - 250 = 678, without the 64. A window larger
// than the area gets a negative position: 400 - 500 = -100.
TEST(FolderDialogPosition, CentresOnTheWorkAreaSizeAtTheScreenOrigin)
{
    struct Case
    {
        const char* name;
        QRect workArea;
        QSize window;
        QPoint expected;
    };
    const Case cases[] = {
        {"even sizes", QRect(0, 0, 1920, 1040), QSize(500, 400), QPoint(710, 320)},
        {"odd sizes truncate each half", QRect(0, 0, 1025, 769), QSize(301, 201), QPoint(362, 284)},
        {"task bar on the left is not added", QRect(64, 0, 1856, 1080), QSize(500, 400),
         QPoint(678, 340)},
        {"task bar on top is not added", QRect(0, 40, 1920, 1040), QSize(500, 400),
         QPoint(710, 320)},
        {"window larger than the work area", QRect(0, 0, 800, 600), QSize(1001, 801),
         QPoint(-100, -100)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::FolderDialogPosition(c.workArea, c.window), c.expected) << c.name;
}

TEST_F(ShellHelpersTest, FolderPickerOpensCentredOnThePrimaryWorkAreaWithItsTitle)
{
    // An owner window off the centre: the dialog must not centre itself over it instead.
    QWidget owner;
    owner.setGeometry(10, 20, 200, 150);
    owner.show();
    for (QWidget* ownerWindow : {static_cast<QWidget*>(nullptr), &owner}) {
        QPoint position;
        QSize size;
        QString title;
        AnswerNextModal([&](QWidget* window) {
            // Read while the dialog is still open, since the picker gives its caller only the
            // chosen path. The frame geometry includes the title bar and borders, so the whole
            // window is what gets centred.
            position = window->frameGeometry().topLeft();
            size = window->frameGeometry().size();
            title = window->windowTitle();
            window->close();
        });
        ui::BrowseForFolder(ownerWindow, QStringLiteral("Select a folder to save x.zip"),
                            ui::kOnlyFileSystemFolders);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const char* which = ownerWindow == nullptr ? "without owner" : "with owner";
        // The same sum as FolderDialogPosition, with each half truncated separately and no offset
        // of the area added.
        EXPECT_EQ(position, QPoint(area.width() / 2 - size.width() / 2,
                                   area.height() / 2 - size.height() / 2))
            << which;
        EXPECT_EQ(title, QStringLiteral("Select a folder to save x.zip")) << which;
    }
}

TEST_F(ShellHelpersTest, FilePickerOpensInTheInitialFolderOnlyWhenItExists)
{
    // A folder pick first, so that the folder it leaves in Qt's settings differs from the
    // current directory: the file picker must not open there.
    AnswerNextModal([&](QWidget* window) {
        if (QFileDialog* dialog = AsFileDialog(window)) {
            TypeName(dialog, Path("alpha"));
            Confirm(dialog);
        }
    });
    // Stops the test if this pick fails, because the remembered folder would then not be known to
    // differ from work/ and the fallback cases would prove nothing.
    ASSERT_EQ(ui::BrowseForFolder(nullptr, QStringLiteral("Select a folder"), ui::kAnyFolder),
              Path("alpha"));

    struct Case
    {
        const char* name;
        QString initialFolder;
        QString expected;
    };
    // The first three have no usable folder and fall back to work/, the current directory set by
    // the fixture. A path that exists but is a file counts as unusable too.
    const std::vector<Case> cases = {
        {"empty", QString(), Path("work")},
        {"missing", Path("missing"), Path("work")},
        {"a file, not a folder", Path("file.txt"), Path("work")},
        {"existing", Path("beta"), Path("beta")},
    };
    for (const Case& c : cases) {
        QString opened;
        AnswerNextModal([&](QWidget* window) {
            if (QFileDialog* dialog = AsFileDialog(window)) {
                // Taken before the cancel, as the picker's result is empty for each case and says
                // nothing about the folder.
                opened = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        EXPECT_EQ(ui::BrowseForFile(nullptr, c.initialFolder, QStringLiteral("All|*")), QString())
            << c.name;
        EXPECT_EQ(opened, c.expected) << c.name;
    }
}

TEST_F(ShellHelpersTest, FilePickerConfirmsOnlyAnExistingFile)
{
    AnswerNextModal([&](QWidget* window) {
        if (QFileDialog* dialog = AsFileDialog(window)) {
            TypeName(dialog, Path("file.txt"));
            Confirm(dialog);
        }
    });
    EXPECT_EQ(ui::BrowseForFile(nullptr, m_root, QString()), Path("file.txt"));

    // A typed name that does not exist is answered by the dialog's own warning and the
    // dialog stays open; only then is it cancelled.
    bool warned = false;
    bool stayedOpen = false;
    AnswerNextModal([&](QWidget* window) {
        if (QFileDialog* dialog = AsFileDialog(window)) {
            // Armed while the file dialog is already modal, so the helper passes over that dialog
            // and takes the warning that Confirm() opens below. Confirm() does not return until
            // the warning is closed.
            AnswerNextModal([&](QWidget* box) {
                warned = qobject_cast<QMessageBox*>(box) != nullptr;
                box->close();
            });
            TypeName(dialog, Path("missing.txt"));
            Confirm(dialog);
            // Read between the warning and the cancel: afterwards the dialog is hidden in either
            // case, and the two outcomes could not be told apart.
            stayedOpen = dialog->isVisible();
            dialog->reject();
        }
    });
    EXPECT_EQ(ui::BrowseForFile(nullptr, m_root, QString()), QString());
    EXPECT_TRUE(warned);
    EXPECT_TRUE(stayedOpen);
}

// The names the dialog lists in its current folder; the model fills in the background.
QStringList ListedNames(QFileDialog* dialog)
{
    QStringList names;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (view == nullptr)
        return names;
    // The model is a tree, and the view's root index stands for the folder on show. Counting rows
    // without it would give the top level of the tree instead.
    const QModelIndex parent = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(parent); ++row)
        names << view->model()->index(row, 0, parent).data().toString();
    // Sorted by character code, so capitals come first: RUN.BAT stands before b.bat. Expected
    // lists have to be written in that order.
    names.sort();
    return names;
}

TEST_F(ShellHelpersTest, FilePickerShowsTheDescriptionsAndListsWhatTheFirstEntryMatches)
{
    // The first entry's two patterns together: *.bat takes RUN.BAT and b.bat, and *.cmd takes
    // c.cmd.
    const QStringList expected = {QStringLiteral("RUN.BAT"), QStringLiteral("b.bat"),
                                  QStringLiteral("c.cmd")};
    QStringList shownTypes;
    QStringList listed;
    AnswerNextModal([&](QWidget* window) {
        if (QFileDialog* dialog = AsFileDialog(window)) {
            if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                for (int i = 0; i < types->count(); ++i)
                    shownTypes << types->itemText(i);
            }
            (void)QTest::qWaitFor([&] { return ListedNames(dialog) == expected; });
            // Read again after the wait, whose result is ignored. If the wait runs out, the
            // comparison at the end shows what was listed instead.
            listed = ListedNames(dialog);
            dialog->reject();
        }
    });
    ui::BrowseForFile(nullptr, Path("files"),
                      QStringLiteral("Batch files (*.bat)|*.bat;*.cmd|Text files|*.txt"));
    // Each entry shows its description as written, and its patterns only once.
    EXPECT_EQ(shownTypes,
              (QStringList{QStringLiteral("Batch files (*.bat)"), QStringLiteral("Text files")}));
    EXPECT_EQ(listed, expected);
}

TEST_F(ShellHelpersTest, FilePickerReadsTheWindowsPatternsForNoSuffixAndAllFiles)
{
    // "*." is a name without a suffix, and "*.*" every name (Qt's dialog reads that one so
    // itself), as the Windows dialogs read them.
    testsupport::WriteWholeFile(Path("files/tool").toStdString(), "x");
    // *.sh takes d.sh, and "*." takes tool, the one name here without a dot.
    const QStringList programs = {QStringLiteral("d.sh"), QStringLiteral("tool")};
    const QStringList all = {QStringLiteral("RUN.BAT"), QStringLiteral("a.txt"),
                             QStringLiteral("b.bat"),   QStringLiteral("c.cmd"),
                             QStringLiteral("d.sh"),    QStringLiteral("tool")};
    QStringList listedFirst;
    QStringList listedSecond;
    AnswerNextModal([&](QWidget* window) {
        if (QFileDialog* dialog = AsFileDialog(window)) {
            (void)QTest::qWaitFor([&] { return ListedNames(dialog) == programs; });
            listedFirst = ListedNames(dialog);
            // The second entry, chosen in the dialog's type box as the user does.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            if (types != nullptr) {
                // Changing the index from code does not emit the activated signals, which Qt sends
                // only for a user's choice. They are emitted by hand so that the dialog applies
                // the second filter.
                types->setCurrentIndex(1);
                emit types->activated(1);
                emit types->textActivated(types->itemText(1));
            }
            (void)QTest::qWaitFor([&] { return ListedNames(dialog) == all; });
            listedSecond = ListedNames(dialog);
            dialog->reject();
        }
    });
    ui::BrowseForFile(nullptr, Path("files"), QStringLiteral("Programs|*.sh;*.|All files|*.*"));
    EXPECT_EQ(listedFirst, programs);
    EXPECT_EQ(listedSecond, all);
}

TEST(ToNameFilters, ConvertsDescriptionAndPatternPairs)
{
    struct Case
    {
        const char* name;
        const char* filter;
        QStringList expected;
    };
    // The filter is split at the bars and read in pairs, and the semicolons between patterns
    // become blanks. "Nothing||Text|*.txt" makes the pairs "Nothing" with no pattern, which is
    // dropped, and "Text" with *.txt. The patterns are added even when the description already
    // shows them, giving "Batch files (*.bat) (*.bat)".
    const Case cases[] = {
        {"one pair", "Programs|*.exe", {QStringLiteral("Programs (*.exe)")}},
        {"several patterns and pairs",
         "Batch files|*.bat;*.cmd|All files|*.*",
         {QStringLiteral("Batch files (*.bat *.cmd)"), QStringLiteral("All files (*.*)")}},
        {"description already showing its pattern",
         "Batch files (*.bat)|*.bat",
         {QStringLiteral("Batch files (*.bat) (*.bat)")}},
        {"blanks around patterns and empty patterns",
         "Text| *.txt ; ;*.log;",
         {QStringLiteral("Text (*.txt *.log)")}},
        {"empty description", "|*.txt", {QStringLiteral("(*.txt)")}},
        {"odd piece count drops the last description",
         "Text|*.txt|Orphan",
         {QStringLiteral("Text (*.txt)")}},
        {"trailing bar", "Text|*.txt|", {QStringLiteral("Text (*.txt)")}},
        {"pair without pattern", "Nothing||Text|*.txt", {QStringLiteral("Text (*.txt)")}},
        {"empty filter", "", {}},
        {"description only", "Programs", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::ToNameFilters(QString::fromLatin1(c.filter)), c.expected) << c.name;
}

TEST_F(ShellHelpersTest, AddressesBecomeTheUrlsTheDesktopOpens)
{
    // This file is not created here, so a full path must become a file URL whether or not it
    // exists. Parsed as a URL, the "#" would start a fragment; fromLocalFile keeps it in the path.
    const QString spaced = Path("my file #1.txt");
    struct Case
    {
        const char* name;
        QString address;
        QUrl expected;
    };
    const std::vector<Case> cases = {
        {"full path with blank and hash", spaced, QUrl::fromLocalFile(spaced)},
        {"full path of a folder", Path("beta"), QUrl::fromLocalFile(Path("beta"))},
        {"existing file relative to the current directory", QStringLiteral("../file.txt"),
         QUrl::fromLocalFile(Path("file.txt"))},
        {"web address", QStringLiteral("https://example.org/a?b=1&c=2"),
         QUrl(QStringLiteral("https://example.org/a?b=1&c=2"))},
        {"web address without scheme", QStringLiteral("www.example.org"),
         QUrl(QStringLiteral("http://www.example.org"))},
        {"mail link", QStringLiteral("mailto:someone@example.org"),
         QUrl(QStringLiteral("mailto:someone@example.org"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::UrlForAddress(c.address), c.expected) << c.name;
}

TEST_F(ShellHelpersTest, OpenUrlHandsEachAddressToTheDesktopOpenerAsOneArgument)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "the offscreen platform opens no addresses; run the tests on a display "
                        "(QT_QPA_PLATFORM=xcb xvfb-run -a common_ui_tests) to include this one";
    // The desktop's opener is found on PATH; a script of ours in its place records what it
    // was given. Qt looks the opener up once per process, so no other test may open a URL.
    const std::string bin = (m_dir.Path() / "bin").string();
    const std::string log = (m_dir.Path() / "opened.log").string();
    std::filesystem::create_directories(bin);
    // Writes one line per call with the argument count and the first argument. An address split at
    // its blanks would show up with a count above 1.
    testsupport::WriteWholeFile(bin + "/xdg-open",
                                "#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$1\" >> '" + log + "'\n");
    // Without the execute permission a lookup on PATH would pass over the script.
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    // The script's folder goes first, so it is found before any installed opener, and the old PATH
    // stays behind it for other commands.
    testsupport::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));

    const QString file = Path("my file #1.txt");
    testsupport::WriteWholeFile(file.toStdString(), "x");
    // An empty address should open nothing, so the four calls are expected to leave three lines.
    ui::OpenUrl(QString());
    ui::OpenUrl(file);
    // The "&" and the quotes would be changed or cut off if the address passed through a shell
    // unquoted.
    ui::OpenUrl(QStringLiteral("https://example.org/a?b=1&c='2'"));
    ui::OpenUrl(QStringLiteral("mailto:someone@example.org"));

    // Reads the log afresh on each call. The file does not exist until the first opener has run,
    // and the openers are separate processes that may write in any order, so the lines are sorted.
    auto lines = [&] {
        QStringList result =
            QString::fromStdString(std::filesystem::exists(log) ? testsupport::ReadWholeFile(log)
                                                                : std::string())
                .split(u'\n', Qt::SkipEmptyParts);
        result.sort();
        return result;
    };
    (void)QTest::qWaitFor([&] { return lines().size() >= 3; }, 10000);
    // The leading "1" is the argument count from the script. The file's address is
    // percent-encoded, so its name ends in my%20file%20%231.txt.
    const QStringList expected = {
        QStringLiteral("1 ") + QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded()),
        QStringLiteral("1 https://example.org/a?b=1&c='2'"),
        QStringLiteral("1 mailto:someone@example.org"),
    };
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(lines(), sortedExpected);
}

} // namespace
