/*
 * Clicks through the real wizard window against a local server and checks each page's labels,
 * marks and buttons, along with the machine's step, its exit code and the requests made. A test
 * first publishes a PAD file, then calls Start, then moves on with ClickNext, which returns only
 * when the step's work is done. Whatever has to happen during a step, such as answering a dialog
 * or pressing Cancel, is therefore arranged before the click. The last test runs itself again on a
 * virtual display, because opened addresses cannot be seen offscreen.
 */
#include "tests/common/ui/modal_answer.h"
#include "tests/common/ui/qt_printers.h"
#include "tests/freshen/app/wizard_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <filesystem>

namespace freshentest {

namespace {

using ui::LinkLabel;

class WizardFlowTest : public WizardFixture
{
protected:
    QStringList PageLinks() const { return Find<LinkLabel>("JvLinkLabel2")->Links(); }
    QString PageHtml() const { return Find<LinkLabel>("JvLinkLabel2")->text(); }
};

TEST_F(WizardFlowTest, VisibleRunFromWelcomeThroughDownloadToFinish)
{
    // The default fields announce version 2.0 and the file update.bin, so a start at 1.0 finds
    // something newer.
    ServePad({});
    Start("1.0");
    // Welcome page: nothing is fetched until "Next >".
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().windowTitle(), QStringLiteral("Freshen Update Wizard"));
    EXPECT_EQ(Text("Label3"), QStringLiteral("Check the latest version of: Tool"));
    EXPECT_EQ(Text("Label9"), QStringLiteral("1.0"));
    EXPECT_EQ(Text("Label1"), QString());
    EXPECT_TRUE(Find<LinkLabel>("JvLinkLabel2")->isVisible());
    EXPECT_TRUE(PageHtml().contains(QStringLiteral("update Tool to the latest")));
    EXPECT_TRUE(PageHtml().contains(QStringLiteral("PAD file for Tool.")));
    EXPECT_EQ(Requests("/pad.xml"), 0);
    EXPECT_EQ(Machine().WizardStep(), 2);

    ClickNext();
    // The comparison page, with the details filled in and three marks.
    EXPECT_EQ(Machine().WizardStep(), 5);
    EXPECT_FALSE(Find<LinkLabel>("JvLinkLabel2")->isVisible());
    EXPECT_EQ(Text("Label1"), QStringLiteral("Comparing versions"));
    EXPECT_EQ(Text("Label17"), QStringLiteral("A new version of Tool is available!"));
    EXPECT_EQ(Text("Label16"), QStringLiteral("To download the latest version, click Next."));
    EXPECT_TRUE(Find("Image2")->isVisible());
    EXPECT_TRUE(Marked("Image3"));
    EXPECT_TRUE(Marked("Image4"));
    // This mark belongs to the download, which has not run yet; it is expected after the next
    // click.
    EXPECT_FALSE(Marked("Image5"));
    EXPECT_EQ(Text("Label4"), QStringLiteral("2.0"));
    EXPECT_EQ(Text("Label22"), QStringLiteral("update.bin"));
    EXPECT_EQ(Text("Label13"), QStringLiteral("123 KB"));
    EXPECT_EQ(Text("Label10"), QStringLiteral("Faster."));
    EXPECT_TRUE(Find("Label7")->isVisible());
    EXPECT_EQ(Find<LinkLabel>("JvLinkLabel1")->Links(),
              QStringList{QStringLiteral("https://tool.example/info")});
    EXPECT_EQ(Requests("/pad.xml"), 1);

    // Arranged before the click, because the download, the folder dialog and the saving all happen
    // inside it.
    AnswerFolderDialog(m_save);
    ClickNext();
    // Downloaded, saved, and the instructions with the saved path as a link.
    const std::string saved = m_save + "/update.bin";
    ASSERT_TRUE(std::filesystem::exists(saved));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print 300,000 bytes twice.
    EXPECT_TRUE(testsupport::ReadWholeFile(saved)
                == testsupport::HttpServer::GeneratedBody(300000));
    EXPECT_EQ(Text("Label1"), QStringLiteral("Update instructions"));
    EXPECT_EQ(Text("Label17"), QStringLiteral(" "));
    EXPECT_TRUE(Marked("Image5"));
    EXPECT_TRUE(Marked("Image6"));
    EXPECT_EQ(PageLinks(), QStringList{QString::fromStdString(saved)});
    EXPECT_TRUE(PageHtml().contains(QStringLiteral("Afther Tool has been closed")));
    EXPECT_FALSE(Find<QProgressBar>("ProgressBar1")->isVisible());
    // The finish state, with the web site known.
    EXPECT_EQ(Find<QPushButton>("Button2")->text(), QStringLiteral("Finish"));
    EXPECT_TRUE(Find<QPushButton>("Button2")->isEnabled());
    // Cancel is hidden here, where the web site is known; without a web site it stays visible but
    // disabled, as a later test checks.
    EXPECT_FALSE(Find<QPushButton>("Button3")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("Button1")->isVisible());
    EXPECT_EQ(Text("Label16"),
              QStringLiteral("For more information, please visit the Tool website."));
    EXPECT_EQ(Machine().WizardStep(), 11);

    ClickNext();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(Machine().ExitCode(), 0);
    // The PAD file was read and deleted; the update stays in the private folder until the end.
    m_window.reset();
    // The machine has to be gone before the listing, or its private folder would still be counted
    // among the files.
    m_machine.reset();
    EXPECT_EQ(FilesWritten(), std::vector<std::string>{"save/update.bin"});
}

// Every label has the room its text needs, on every page, at the one size the window keeps:
// program names of 1, 20 and 60 characters, and PAD values at their longest.
TEST_F(WizardFlowTest, EveryPageFitsLongNamesAndValuesAtOneSize)
{
    // A wrapped label is measured by the height its text needs at the current width, a single-line
    // label by the width it asks for. Hidden and empty labels are passed over, and so is Label10.
    const auto expectNothingClipped = [this](const char* page) {
        for (const QLabel* label : Window().findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()
                || label->objectName() == QLatin1String("Label10"))
                continue;
            const std::string name = label->objectName().toStdString();
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << page << name;
            else
                EXPECT_GE(label->width(), label->sizeHint().width()) << page << " " << name;
        }
    };
    for (const int length : {1, 20, 60}) {
        // Each length gets fresh fields and, through Start, a new window, so no layout is carried
        // over from the previous name.
        PadFields fields;
        fields.version = "2.0.0.12345-rc1";
        fields.downloadUrl = m_server.Url("/" + std::string(100, 'W') + ".bin");
        fields.infoUrl = "https://tool.example/" + std::string(60, 'i');
        fields.supportEmail = std::string(40, 's') + "@tool.example";
        fields.sizeK = "1234567890";
        m_server.ServeGenerated("/" + std::string(100, 'W') + ".bin", 1000);
        ServePad(fields);
        Start("1.0", {"-a=" + std::string(length, 'N')});
        // Adds the name's length to any failure message from here to the end of the pass.
        SCOPED_TRACE(length);
        const QSize size = Window().size();
        expectNothingClipped("welcome");
        ClickNext();
        expectNothingClipped("comparison");
        // A file name too wide for its column shows its start and its end, and whole as a tip.
        EXPECT_TRUE(Text("Label22").endsWith(QStringLiteral(".bin")));
        // The label itself is shortened in the middle, so the full name of 100 letters and its
        // extension can be checked only in the tip.
        EXPECT_EQ(Find("Label22")->toolTip(), QString(100, u'W') + QStringLiteral(".bin"));
        AnswerFolderDialog(m_save);
        ClickNext();
        expectNothingClipped("instructions");
        EXPECT_EQ(Window().size(), size);
    }
}

TEST_F(WizardFlowTest, IncompletePadEndsWithCancelDisabledWithoutAWebSite)
{
    // Without a version the PAD file counts as incomplete, and without an info address there is no
    // web site to offer on the last page.
    PadFields fields;
    fields.version.clear();
    fields.infoUrl.clear();
    ServePad(fields);
    Start("1.0");
    ClickNext();
    EXPECT_EQ(Text("Label17"),
              QStringLiteral("The PAD file with update information lacks essential "
                             "information. Please contact the author."));
    EXPECT_EQ(Text("Label16"), QStringLiteral("To close the this Wizard, click Finish."));
    // The error page still offers "Next >". The second click turns the button into "Finish", and
    // the third closes the window.
    EXPECT_EQ(Find<QPushButton>("Button2")->text(), QStringLiteral("Next >"));
    ClickNext();
    EXPECT_EQ(Find<QPushButton>("Button2")->text(), QStringLiteral("Finish"));
    EXPECT_TRUE(Find<QPushButton>("Button3")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("Button3")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("Button1")->isVisible());
    ClickNext();
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(WizardFlowTest, SilentRunWithANewerVersionShowsTheComparisonPage)
{
    ServePad({});
    Start("1.0", {"-s"});
    EXPECT_FALSE(Machine().Ended());
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Text("Label17"), QStringLiteral("A new version of Tool is available!"));
    EXPECT_TRUE(Find("Image2")->isVisible());
    EXPECT_TRUE(Marked("Image3"));
    EXPECT_TRUE(Marked("Image4"));
    // The same step that a visible run reaches after its first click: the silent run has already
    // fetched and compared.
    EXPECT_EQ(Machine().WizardStep(), 5);
    EXPECT_EQ(Machine().ExitCode(), 0);
}

TEST_F(WizardFlowTest, AnErrorInASilentStepShowsABoxThenTheWindowOnItsPage)
{
    ServePad({});
    // This folder does not exist, so the program's own temporary folder cannot be created in it.
    // The variable has to be set before Start, where the silent steps run.
    testsupport::ScopedEnv notAFolder("TMPDIR", m_root / "save/none");
    QString title;
    QString message;
    // The box opens during Start and would block it for good if no answer were waiting.
    AnswerMessageBox(title, message);
    Start("1.0", {"-s"});
    EXPECT_EQ(title, QStringLiteral("Freshen"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Unable to create a temporary folder in ")))
        << message.toStdString();
    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(Machine().Ended());
    // The failed step leaves the wizard on the welcome page, step 2, and nothing has been
    // requested yet.
    EXPECT_EQ(Machine().WizardStep(), 2);
    EXPECT_EQ(Requests("/pad.xml"), 0);
}

TEST_F(WizardFlowTest, CancelDuringAStalledDownloadEndsAtOnceAndSavesNothing)
{
    ServePad({});
    // The body arrives in small pieces 200 ms apart, so the download is still running when Cancel
    // is pressed.
    m_server.Trickle("/update.bin", std::chrono::milliseconds(200));
    Start("1.0");
    ClickNext();
    // A cancelled download has nothing to save, so it must not ask for a folder.
    RefuseFolderDialog();
    QElapsedTimer sinceCancel;
    auto* bar = Find<QProgressBar>("ProgressBar1");
    // Set before the click, since ClickNext does not return while the download runs. The timer
    // fires in the event loop that turns during the transfer, half a second in, and presses Cancel
    // from there.
    QTimer::singleShot(500, &Window(), [&] {
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(Find<QPushButton>("Button2")->isEnabled());
        sinceCancel.start();
        QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
    });
    ClickNext();
    // If the timer never fired during the click, sinceCancel was not started and the elapsed time
    // below would mean nothing.
    EXPECT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Machine().Rec().Cancelled);
    EXPECT_EQ(Machine().ExitCode(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_save));
}

TEST_F(WizardFlowTest, AServerThatAnnouncesNoSizeSetsTheBarMaximumToZero)
{
    ServePad({});
    const std::string body(2 * 1024 * 1024, 'u');
    // The last argument makes the server leave out the size of the body.
    m_server.Serve("/update.bin", 200, body, false);
    Start("1.0");
    ClickNext();
    auto* bar = Find<QProgressBar>("ProgressBar1");
    std::vector<int> maxima;
    // The bar is visible only during the download, inside ClickNext, so its maximum has to be
    // sampled from a timer. An interval of 0 fires on each turn of the event loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (bar->isVisible())
            maxima.push_back(bar->maximum());
    });
    watch.start(0);
    AnswerFolderDialog(m_save);
    ClickNext();
    watch.stop();
    EXPECT_TRUE(testsupport::ReadWholeFile(m_save + "/update.bin") == body);
    // One sample of 0 is enough. Qt shows a bar whose minimum and maximum are both 0 as a busy
    // indicator without a percentage.
    EXPECT_NE(std::find(maxima.begin(), maxima.end(), 0), maxima.end());
}

TEST_F(WizardFlowTest, TwoQueuedClicksOnNextMakeOnePadRequest)
{
    ServePad({});
    Start("1.0");
    auto* next = Find<QPushButton>("Button2");
    const QPoint centre = next->rect().center();
    // The events are posted rather than sent, so the second click is already queued while the
    // first is being handled and can arrive in the middle of its step.
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::postEvent(next, new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                          next->mapToGlobal(centre), Qt::LeftButton,
                                                          Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(next, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                          next->mapToGlobal(centre), Qt::LeftButton,
                                                          Qt::NoButton, Qt::NoModifier));
    }
    // If the second click counted as a new "Next >", it would start the download and bring up the
    // folder dialog, which fails the test here instead of hanging it.
    RefuseFolderDialog();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // One PAD request and no update request show that the second click neither repeated the step
    // nor went on to the next one.
    EXPECT_EQ(Requests("/pad.xml"), 1);
    EXPECT_EQ(Requests("/update.bin"), 0);
    EXPECT_EQ(Machine().WizardStep(), 5);
}

TEST_F(WizardFlowTest, EnterPressesNothingWhileEscapeAndTheWindowManagersCloseCancel)
{
    ServePad({});
    Start("1.0");
    // With the focus on "Next >", an Enter that pressed the button would move the wizard on from
    // step 2.
    Find<QPushButton>("Button2")->setFocus();
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tried.
    QTest::keyClick(&Window(), Qt::Key_Return);
    QTest::keyClick(&Window(), Qt::Key_Enter);
    EXPECT_EQ(Machine().WizardStep(), 2);
    EXPECT_TRUE(Window().isVisible());
    QTest::keyClick(&Window(), Qt::Key_Escape);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Machine().Rec().Cancelled);

    // The window manager's close (Alt+F4) arrives as a close event.
    Start("1.0");
    // The second Start built a new machine, so Cancelled below comes from this close and not from
    // Escape.
    Window().close();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Machine().Rec().Cancelled);
    // The count covers both runs: neither way of cancelling has fetched the PAD file.
    EXPECT_EQ(Requests("/pad.xml"), 0);
}

// Opened addresses reach the desktop only on a real display; the offscreen platform opens
// nothing. So on offscreen this test runs itself again under Xvfb.
TEST_F(WizardFlowTest, LinksAndTheWebSiteButtonOpenOnlyWhatTheyMay)
{
    // The second run is started with the xcb platform, which main keeps because the variable is
    // already set. It therefore passes this check and does not start a third.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xvfb-run is not installed, so no address can be opened";
        // The desktop session's D-Bus library keeps a buffer to the end of the process; a
        // sanitizer build is told it is not ours.
        const std::string suppressions = m_root / "lsan.supp";
        testsupport::WriteWholeFile(suppressions, "leak:libdbus-1.so\n");
        // The filter must carry this test's exact name: one that matches no test ends with 0 and
        // would look like success. The child's output goes to a log, which is shown when its exit
        // code is not 0.
        const std::string command =
            "LSAN_OPTIONS=suppressions='" + suppressions + "' QT_QPA_PLATFORM=xcb xvfb-run -a '"
            + QCoreApplication::applicationFilePath().toStdString()
            + "' --gtest_filter=WizardFlowTest.LinksAndTheWebSiteButtonOpenOnlyWhatTheyMay "
              ">'"
            + (m_root / "xvfb.log") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0)
            << testsupport::ReadWholeFile(m_root / "xvfb.log");
        return;
    }
    // The desktop's opener is found on PATH; a script of ours in its place records what it
    // was given.
    const std::string bin = m_root / "bin";
    const std::string log = m_root / "opened.log";
    std::filesystem::create_directories(bin);
    // The script appends its first argument as one line, so each opened address is one entry in
    // the log.
    testsupport::WriteWholeFile(bin + "/xdg-open",
                                "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    // The script's folder comes first, so its xdg-open is found before the system's; the rest of
    // PATH stays for the other programs.
    testsupport::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    // Emits the label's signal directly, without having to hit the link with the mouse. Links are
    // named by their position from 0, so the first is "#0".
    const auto activate = [this](const char* label, int number) {
        QMetaObject::invokeMethod(Find<LinkLabel>(label), "linkActivated",
                                  Q_ARG(QString, QStringLiteral("#") + QString::number(number)));
    };

    // A PAD whose web site is a local program: neither its link nor a button opens it.
    PadFields hostile;
    hostile.infoUrl = "file:///usr/bin/xterm";
    // The same version as the running program, so there is no download and the clicks lead
    // straight to the end.
    hostile.version = "1.0";
    ServePad(hostile);
    Start("1.0");
    activate("JvLinkLabel2", 0); // the PAD standard's page on the welcome text
    ClickNext();
    // The first link on this page is the file address; it must leave no line in the log.
    activate("JvLinkLabel1", 0);
    ClickNext();
    EXPECT_FALSE(Find<QPushButton>("Button1")->isVisible());
    ClickNext();

    // A complete run: the saved file's link opens its folder, "Web site" the PAD's page.
    ServePad({});
    Start("1.0");
    ClickNext();
    AnswerFolderDialog(m_save);
    ClickNext();
    // The link shows the path of the saved file, but what reaches the desktop is its folder,
    // m_save.
    activate("JvLinkLabel2", 0);
    QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_FALSE(Window().isVisible());

    // The three permitted openings: one from the first run and two from the second.
    const QStringList expected = {
        QStringLiteral("http://" PAD_STANDARD_HOST "/pad"),
        QUrl::fromLocalFile(QString::fromStdString(m_save)).toString(),
        QStringLiteral("https://tool.example/info"),
    };
    // Until the first address is opened the log does not exist, which counts as an empty list.
    // Skipping empty parts drops the piece after the last line break.
    const auto opened = [&] {
        return QString::fromStdString(std::filesystem::exists(log) ? testsupport::ReadWholeFile(log)
                                                                   : std::string())
            .split(u'\n', Qt::SkipEmptyParts);
    };
    (void)QTest::qWaitFor([&] { return opened().size() >= expected.size(); }, 10000);
    QTest::qWait(200); // anything opened late would show now
    // The opener runs as a separate process for each address, so the lines may be written in any
    // order; both lists are sorted before they are compared.
    QStringList sortedOpened = opened();
    sortedOpened.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    // The lists must be equal, so an extra address or a repeated one fails just as a missing one
    // does.
    EXPECT_EQ(sortedOpened, sortedExpected);
}

} // namespace

} // namespace freshentest
