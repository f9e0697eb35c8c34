// The visible wizard's step machine against an update download that goes wrong: a server that cuts
// the file off, one that sends far more than the PAD file announced, and a save folder or temporary
// folder that cannot take the file. Each ends on the documented page in bounded time, leaves
// no partial file, and keeps the file of the same name that the save folder already held.
#include "tests/freshen/core/wizard_machine_fixture.h"
#include "tests/support/small_tmpfs.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace freshentest {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

constexpr char kOldRelease[] = "the old release";
/// What the PAD file announces, and what the server sends when it behaves.
constexpr std::size_t kUpdateSize = 300000;
constexpr char kTryAgain[] = "To try again click Next, or Cancel to close the this Wizard.";
constexpr char kDownloadError[] = "There was an error downloading the update file.\r\n"
                                  "Please try again later of visit the website.";

class WizardFaultTest : public MachineFixture
{
protected:
    WizardFaultTest() { WriteWholeFile(m_save + "/update.bin", kOldRelease); }

    /// Runs the wizard up to the comparison page, then "Next >" into the update's download.
    void DownloadTheUpdate()
    {
        PadFields fields;
        fields.sizeBytes = std::to_string(kUpdateSize);
        ServePad(fields);
        Start("1.0");
        // The transfer's hooks, counted: the bar is shown and hidden once for each download.
        freshen::WizardHooks hooks;
        hooks.transfers.transferStarted = [this] { ++m_transfersStarted; };
        hooks.transfers.transferEnded = [this] { ++m_transfersEnded; };
        hooks.transfers.browseForFolder = [this](const std::string&) { return FolderDialog(); };
        Machine().SetHooks(std::move(hooks));
        Next();
        ASSERT_EQ(Machine().WizardStep(), 5);
        Next();
    }

    int m_transfersStarted = 0;
    int m_transfersEnded = 0;

    /// The files below the test's folders, with the wizard's private folder, whose name is
    /// random, written as "freshen-*".
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files = FilesWritten();
        for (std::string& file : files) {
            if (file.starts_with("tmp/freshen-"))
                file = "tmp/freshen-*" + file.substr(file.find('/', 4));
        }
        return files;
    }
};

TEST_F(WizardFaultTest, ADownloadThatIsCutOffOrGrowsBeyondThePadFileFailsInBoundedTime)
{
    struct Case
    {
        const char* name;
        std::function<void(testsupport::HttpServer&)> serve;
    };
    const Case cases[] = {
        {"cut off after half the announced bytes",
         [](testsupport::HttpServer& server) {
             server.ServeGenerated("/update.bin", kUpdateSize / 2, kUpdateSize);
         }},
        // Generated as it is sent: the server never holds the 2 GB, and the client stops
        // long before them.
        {"2 GB announced and sent",
         [](testsupport::HttpServer& server) {
             server.ServeGenerated("/update.bin", std::size_t{2} << 30);
         }},
        {"no size and no end",
         [](testsupport::HttpServer& server) { server.ServeEndless("/update.bin"); }},
    };
    for (const Case& c : cases) {
        c.serve(m_server);
        // The download fails before the folder is asked for.
        const auto started = Clock::now();
        DownloadTheUpdate();
        EXPECT_LT(Clock::now() - started, 30s) << c.name;
        EXPECT_EQ(Status(), kDownloadError) << c.name;
        EXPECT_TRUE(Page().finish) << c.name;
        EXPECT_FALSE(Marked(freshen::Stage::DownloadUpdate)) << c.name;
        EXPECT_EQ(m_transfersEnded, m_transfersStarted) << c.name;
        EXPECT_EQ(Files(), std::vector<std::string>{"save/update.bin"}) << c.name;
        EXPECT_EQ(ReadWholeFile(m_save + "/update.bin"), kOldRelease) << c.name;
    }
}

TEST_F(WizardFaultTest, ASaveFolderThatIsReadOnlyOrFullKeepsItsFileAndOffersToTryAgain)
{
    struct Case
    {
        const char* name;
        bool full;
    };
    for (const Case c : {Case{"read-only", false}, Case{"full", true}}) {
        std::filesystem::remove_all(m_save);
        const testsupport::SmallTmpfs disk(m_save, "size=64k");
        WriteWholeFile(m_save + "/update.bin", kOldRelease);
        // Without root no file system can be mounted; then a folder without write permission
        // stands for a read-only one (root would write into it anyway), and a full one cannot
        // be had.
        if (!disk.Mounted() && c.full) {
            GTEST_SKIP() << "cannot mount a tmpfs here (needs root) for a full save folder";
        } else if (!disk.Mounted()) {
            std::filesystem::permissions(m_save, std::filesystem::perms::owner_read
                                                     | std::filesystem::perms::owner_exec);
        } else if (c.full) {
            disk.Fill();
        } else {
            ASSERT_TRUE(disk.MakeReadOnly()) << c.name;
        }
        const std::vector<std::string> before = testsupport::SortedEntries(m_save);

        AnswerFolder(m_save);
        DownloadTheUpdate();
        EXPECT_EQ(Status(), "There was an error saving the update file to the specified location.")
            << c.name;
        EXPECT_EQ(Hint(), kTryAgain) << c.name;
        EXPECT_EQ(Machine().WizardStep(), 5) << c.name;
        EXPECT_EQ(m_transfersEnded, m_transfersStarted) << c.name;
        EXPECT_EQ(ReadWholeFile(m_save + "/update.bin"), kOldRelease) << c.name;
        EXPECT_EQ(testsupport::SortedEntries(m_save), before) << c.name;
        // The download itself stays in the temporary folder, as after every save.
        EXPECT_EQ(std::filesystem::file_size(Machine().Rec().TempFolder + "update.bin"),
                  kUpdateSize)
            << c.name;
        if (!disk.Mounted())
            std::filesystem::permissions(m_save, std::filesystem::perms::owner_all);
    }
}

TEST_F(WizardFaultTest, ATemporaryFolderTooFullForTheUpdateIsAWriteErrorOnItsPage)
{
    // Room for the PAD file, not for the update.
    const testsupport::SmallTmpfs tmp(m_tmp, "size=128k");
    if (!tmp.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    DownloadTheUpdate();
    const std::string expected = "Unable to write to " + Machine().Rec().TempFolder + "update.bin";
    EXPECT_EQ(Machine().TakeStepError(), expected);
    EXPECT_EQ(Status(), expected);
    // The step keeps its number, so "Next >" tries the download again, and the transfer's
    // bar and button are as they were before it.
    EXPECT_EQ(Machine().WizardStep(), 5);
    EXPECT_EQ(m_transfersStarted, 1);
    EXPECT_EQ(m_transfersEnded, 1);
    EXPECT_FALSE(Page().finish);
    EXPECT_TRUE(Machine().WindowWanted());
    EXPECT_EQ(Files(), std::vector<std::string>{"save/update.bin"});
    EXPECT_EQ(ReadWholeFile(m_save + "/update.bin"), kOldRelease);
}

} // namespace

} // namespace freshentest
