/*
 * Drives the wizard against a local server to its finish page and checks what that page says about
 * the downloaded file: its size, its version, the file it replaced and its digest. RunToFinish
 * publishes a body and a PAD file that announces it, then clicks through both pages; the tests
 * differ in how far the announcement agrees with the body. It has to run before any widget is
 * looked up, because the window searched by Find is created inside it.
 */
#include "tests/common/platform/version_fixtures.h"
#include "tests/freshen/app/wizard_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

namespace freshentest {

namespace {

QString Sha256Sum(const std::string& path)
{
    return QString::fromStdString(testsupport::Sha256Sum(path));
}

class DownloadChecksViewTest : public WizardFixture
{
protected:
    // Serves `body` as the update that the PAD file announces as `version` of `sizeBytes`,
    // and runs the wizard from the welcome page to the finish page.
    void RunToFinish(const std::string& body, const std::string& version,
                     const std::string& sizeBytes)
    {
        // The last part of this path becomes the name of the saved file, so the tests look for
        // m_save + "/setup.exe".
        m_server.Serve("/setup.exe", 200, body);
        PadFields fields;
        fields.version = version;
        fields.sizeBytes = sizeBytes;
        fields.downloadUrl = m_server.Url("/setup.exe");
        ServePad(fields);
        Start("1.0");
        // Taken after Start, which replaces the window, and before the first click, so that the
        // comparison at the end spans every page change.
        const QSize size = Window().size();
        ClickNext();
        // A failed ASSERT leaves only this helper; the calling test still goes on to its own
        // checks.
        ASSERT_EQ(Machine().WizardStep(), 5);
        // The answer has to be arranged before the click, because the folder dialog is modal and
        // opens while ClickNext is still running.
        AnswerFolderDialog(m_save);
        ClickNext();
        ASSERT_EQ(Machine().WizardStep(), 11);
        // One size for every page: the checks had their room from the start.
        EXPECT_EQ(Window().size(), size);
    }

    // The line is shown with this text, or hidden when the text is empty.
    void ExpectLine(const char* name, const QString& text)
    {
        QLabel* label = Find(name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->isVisible(), !text.isEmpty()) << name;
        if (!text.isEmpty()) {
            EXPECT_EQ(label->text(), text) << name;
        }
    }
};

TEST_F(DownloadChecksViewTest, FinishPageShowsWarningsTheDigestAndTheKeptFile)
{
    const testfixtures::Fixture pe = testfixtures::BuildPe({.fileVersion = {2, 5, 0, 7}});
    const std::string body(pe.bytes.begin(), pe.bytes.end());
    // Written before the run, so that the download meets a file of the same name and has something
    // to keep.
    testsupport::WriteWholeFile(m_save + "/setup.exe", "old release");
    // The announced size has a thousands separator, yet the line expected below says 300000: the
    // comma must not survive the parsing.
    RunToFinish(body, "2.6", "300,000");

    ExpectLine("sizeCheckLabel",
               QStringLiteral("The downloaded file has %1 bytes; the PAD file announced 300000 "
                              "bytes.")
                   .arg(body.size()));
    ExpectLine("versionWarningLabel", QStringLiteral("The downloaded file reports version "
                                                     "2.5.0.7; the PAD file announced 2.6."));
    ExpectLine("previousFileLabel",
               QStringLiteral("The file that was there before is kept as setup.exe.previous."));
    ExpectLine("readErrorLabel", {});
    // Warnings stand out from the lines that only confirm.
    const auto color = [this](const char* name) {
        const QLabel* label = Find(name);
        return label->palette().color(label->foregroundRole());
    };
    // Both comparisons are needed: the first tells a warning from a plain line, the second shows
    // that the size line counts as a warning when the sizes differ.
    EXPECT_NE(color("versionWarningLabel"), color("previousFileLabel"));
    EXPECT_EQ(color("sizeCheckLabel"), color("versionWarningLabel"));
    EXPECT_EQ(testsupport::ReadWholeFile(m_save + "/setup.exe.previous"), "old release");

    // The digest shows whole and can be selected and copied, but not changed.
    auto* digest = Find<QPlainTextEdit>("digestTextEdit");
    ASSERT_NE(digest, nullptr);
    const QString expected = Sha256Sum(m_save + "/setup.exe");
    // SHA-256 has 32 bytes, so 64 hex digits. This also keeps an empty digest from matching an
    // empty text box below.
    EXPECT_EQ(expected.size(), 64);
    EXPECT_TRUE(digest->isVisible());
    EXPECT_EQ(digest->toPlainText(), expected);
    // One block means that the text holds no line break, so the copied digest is a single string
    // even if it wraps on screen.
    EXPECT_EQ(digest->document()->blockCount(), 1);
    EXPECT_LE(digest->document()->size().height() + 2 * digest->frameWidth(), digest->height());
    digest->setFocus();
    QTest::keyClick(digest, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(digest, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    QTest::keyClicks(digest, QStringLiteral("x"));
    EXPECT_EQ(digest->toPlainText(), expected);

    // Every line fits whole between the instructions and the hint.
    QWidget* view = Find<QWidget>("downloadChecksView");
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->height(), view->sizeHint().height());
    // Positions are mapped to the window, since coordinates of widgets with different parents
    // cannot be compared directly.
    const QRect shown(view->mapTo(&Window(), QPoint(0, 0)), view->size());
    const QLabel* hint = Find("Label16");
    const QWidget* text = Find<QWidget>("JvLinkLabel2");
    EXPECT_LE(shown.bottom(), hint->mapTo(&Window(), QPoint(0, 0)).y());
    EXPECT_GE(shown.top(), text->mapTo(&Window(), QPoint(0, text->height())).y());
}

TEST_F(DownloadChecksViewTest, ExactSizeIsOneLineAndNoWarnings)
{
    const std::string body = testsupport::HttpServer::GeneratedBody(4096);
    // Body and announcement are both 4096 bytes, and no earlier setup.exe exists in the folder, so
    // only the confirming size line may show.
    RunToFinish(body, "2.0", "4096");
    ExpectLine("sizeCheckLabel", QStringLiteral("The downloaded file has 4096 bytes, the size "
                                                "that the PAD file announced."));
    ExpectLine("versionWarningLabel", {});
    ExpectLine("previousFileLabel", {});
    const QLabel* size = Find("sizeCheckLabel");
    const QLabel* caption = Find("digestLabel");
    // With matching sizes the size line has the caption's ordinary colour; in the test above the
    // same label has the warning colour.
    EXPECT_EQ(size->palette().color(size->foregroundRole()),
              caption->palette().color(caption->foregroundRole()));
    EXPECT_EQ(Find<QPlainTextEdit>("digestTextEdit")->toPlainText(),
              Sha256Sum(m_save + "/setup.exe"));
}

} // namespace

} // namespace freshentest
