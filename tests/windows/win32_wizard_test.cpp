// freshen's wizard on Windows against the loopback HTTP server of scripts/test-windows.sh,
// which serves the release's PAD file and installer: from the welcome page through the
// download to the finish page, with the saved installer checked against the PAD file.

#include "freshen/app/wizard_window.h"
#include "freshen/core/wizard_machine.h"
#include "tests/common/ui/modal_answer.h"
#include "tests/support/temp_world.h"
#include "tests/windows/window_shots.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

class WindowsWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server = Env("LANSCOUT_TEST_HTTP");
        m_installer = Env("LANSCOUT_TEST_INSTALLER");
        if (m_server.empty() || m_installer.empty())
            GTEST_SKIP() << "LANSCOUT_TEST_HTTP and LANSCOUT_TEST_INSTALLER name the server and "
                            "the installer it serves (scripts/test-windows.sh sets them)";
        fs::create_directories(m_save);
        fs::create_directories(m_tmp);
    }

    template <typename T = QLabel> T* Find(freshen::WizardWindow& window, const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void ClickNext(freshen::WizardWindow& window)
    {
        QTest::mouseClick(Find<QPushButton>(window, "Button2"), Qt::LeftButton);
    }

    void AnswerFolder(const std::string& folder)
    {
        testsupport::AnswerNextModal([folder](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << "the modal window is not a file dialog";
            dialog->setDirectory(QString::fromStdString(folder));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->clear();
            static_cast<QDialog*>(dialog)->accept();
        });
    }

    /// What the finish page's checks said of the saved file.
    struct Checks
    {
        std::string size;
        std::string version;
        std::string previous;
    };

    /// Runs the wizard from its welcome page to its finish page, saving into the save folder,
    /// and ends it; a non-empty `shots` saves pictures of its pages under that name.
    void RunToFinish(const std::string& shots)
    {
        freshen::WizardStart start;
        start.parameters = {"-a=Lanscout", "-v=1.0.0.0", "-p=http://" + m_server + "/lanscout.xml"};
        // A program path in the test's own folder, so no INI file beside it is read.
        start.programPath = m_root / "freshen.exe";
        start.probeUrls = {"http://" + m_server + "/robots.txt"};
        // As the program starts it: the step machine, then its window from the module.
        freshen::WizardMachine machine(std::move(start));
        machine.FormCreate();
        ASSERT_TRUE(machine.WindowWanted());
        freshen::WizardWindow window(machine);
        window.Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Freshen Update Wizard"));
        EXPECT_EQ(machine.WizardStep(), 2);
        Shot(&window, shots, "welcome");

        ClickNext(window);
        ASSERT_EQ(machine.WizardStep(), 5);
        EXPECT_EQ(Find(window, "Label17")->text(),
                  QStringLiteral("A new version of Lanscout is available!"));
        EXPECT_EQ(Find(window, "Label4")->text(), QStringLiteral("1.0.0.1"));
        EXPECT_EQ(Find(window, "Label22")->text(),
                  QString::fromStdString(fs::path(m_installer).filename().string()));
        Shot(&window, shots, "compare");

        AnswerFolder(m_save);
        ClickNext(window);
        ASSERT_EQ(machine.WizardStep(), 11);
        EXPECT_EQ(Find(window, "Label1")->text(), QStringLiteral("Update instructions"));
        EXPECT_EQ(Find<QPushButton>(window, "Button2")->text(), QStringLiteral("Finish"));
        m_checks = {Find(window, "sizeCheckLabel")->text().toStdString(),
                    Find(window, "versionWarningLabel")->text().toStdString(),
                    Find(window, "previousFileLabel")->text().toStdString()};
        // The size and the version resource of the saved installer agree with the PAD file.
        EXPECT_FALSE(m_checks.size.empty());
        EXPECT_EQ(m_checks.size.find("differ"), std::string::npos) << m_checks.size;
        EXPECT_EQ(m_checks.version, "");
        Shot(&window, shots, "finish");
        ClickNext(window);
        EXPECT_EQ(machine.ExitCode(), 0);
    }

    static void Shot(QWidget* window, const std::string& shots, const char* page)
    {
        if (!shots.empty())
            windowshots::Save(window, shots + "-" + page);
    }

    testsupport::TempDir m_root;
    std::string m_save = m_root / "save";
    std::string m_tmp = m_root / "tmp";
    testsupport::ScopedEnv m_tmpEnv{"TMPDIR", m_tmp};
    std::string m_server;
    std::string m_installer;
    Checks m_checks;
};

TEST_F(WindowsWizardTest, AnOlderInstallationDownloadsTheReleaseAndChecksItAgainstThePadFile)
{
    const fs::path saved = fs::path(m_save) / fs::path(m_installer).filename();
    RunToFinish("freshen");
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(fs::file_size(saved), fs::file_size(m_installer));
    EXPECT_TRUE(m_checks.previous.empty());

    // A second download of the same release keeps the first beside it as .previous.
    RunToFinish("");
    EXPECT_EQ(fs::file_size(saved), fs::file_size(m_installer));
    EXPECT_FALSE(m_checks.previous.empty());
    EXPECT_TRUE(fs::exists(saved.string() + ".previous"));
}

} // namespace
