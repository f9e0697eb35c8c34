// Faults around the real freshen program run silently: PAD servers that never end, trickle,
// fail, loop or stall, files planted under its scratch names, and a temporary folder that is
// read-only or full. Each run ends in bounded time with the documented exit code and leaves
// every file the test owns as it was.
#include "tests/freshen/app/freshen_program.h"
#include "tests/freshen/core/wizard_machine_fixture.h"
#include "tests/support/small_tmpfs.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace freshentest {

namespace {

using namespace std::chrono_literals;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// The PAD file and the connection probes are given 30 s in all; the margin covers the start
// of the program and the probes on a loaded machine (and the sanitizer build).
constexpr auto kPadCap = 30s;
constexpr auto kMargin = 15s;

class FreshenFaultTest : public FreshenProgramTest
{
protected:
    void SetUp() override
    {
        FreshenProgramTest::SetUp();
        if (!m_maker)
            return;
        // The PAD file fails in every case below but one, and the maker's site answers, so
        // the documented outcome is "PAD not downloaded" (253), not "no connection".
        m_maker->Serve("/robots.txt", 200, "User-agent: *\n");
        m_upToDate.downloadUrl = m_maker->Url("/update.bin");
    }

    // A silent run with the PAD file at `path` ends within the cap as "PAD not downloaded",
    // quietly, and leaves nothing behind.
    void ExpectPadNotDownloaded(const char* path)
    {
        const ProgramRun run = Silent("1.0", m_maker->Url(path), kPadCap + 2 * kMargin);
        EXPECT_EQ(run.exitCode, 253) << path;
        EXPECT_LT(run.took, kPadCap + kMargin) << path;
        EXPECT_EQ(run.err, "") << path;
        EXPECT_EQ(TmpListing(), "") << path;
    }

    PadFields m_upToDate;
};

TEST_F(FreshenFaultTest, APadFileThatNeverEndsOrTricklesEndsWithinTheCap)
{
    m_maker->ServeEndless("/endless.xml");
    m_maker->Trickle("/trickle.xml", 200ms);
    for (const char* path : {"/endless.xml", "/trickle.xml"})
        ExpectPadNotDownloaded(path);
}

TEST_F(FreshenFaultTest, AServerErrorOrARedirectLoopIsAPadNotDownloaded)
{
    m_maker->Serve("/error.xml", 500, PadText(m_upToDate));
    m_maker->Redirect("/self.xml", m_maker->Url("/self.xml"));
    m_maker->Redirect("/ping.xml", m_maker->Url("/pong.xml"));
    m_maker->Redirect("/pong.xml", m_maker->Url("/ping.xml"), 301);
    for (const char* path : {"/error.xml", "/self.xml", "/ping.xml"})
        ExpectPadNotDownloaded(path);
}

TEST_F(FreshenFaultTest, APadFileAfterATenSecondStallStillCounts)
{
    m_maker->Hold("/pad.xml", 200, PadText(m_upToDate));
    // The server holds its answer for ten seconds from the request on: the stall itself is
    // the fault, so this thread waits out the time rather than a condition.
    std::thread server([this] {
        if (m_maker->WaitForRequest("/pad.xml", 30000))
            std::this_thread::sleep_for(10s);
        m_maker->Release("/pad.xml");
    });
    const ProgramRun run = Silent("2.0", PadUrl(), kPadCap + 2 * kMargin);
    server.join();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_GE(run.took, 10s);
    EXPECT_LT(run.took, kPadCap);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(TmpListing(), "");
}

TEST_F(FreshenFaultTest, FilesPlantedUnderItsScratchNamesAreLeftAlone)
{
    // A PAD file that would say "newer" if it were read, and a file of the test's own that
    // the links point at.
    PadFields newer = m_upToDate;
    newer.version = "9.0";
    const std::string owned = m_root / "owned.txt";
    const std::string ownedText = PadText(newer);
    struct Case
    {
        const char* name;
        bool links;
        bool padServed;
        int exitCode;
    };
    const Case cases[] = {
        {"files, up to date", false, true, 0},
        {"files, PAD missing", false, false, 253},
        {"links, up to date", true, true, 0},
        {"links, PAD missing", true, false, 253},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_tmp);
        std::filesystem::create_directories(m_tmp);
        WriteWholeFile(owned, ownedText);
        for (const char* name : {"freshen.xml", "freshen.tmp"}) {
            const std::string planted = m_tmp + "/" + name;
            if (c.links)
                std::filesystem::create_symlink(owned, planted);
            else
                WriteWholeFile(planted, ownedText);
        }
        if (c.padServed)
            m_maker->Serve("/pad.xml", 200, PadText(m_upToDate));
        else
            m_maker->Serve("/pad.xml", 404, "not here");

        const ProgramRun run = Silent("2.0", PadUrl());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(ReadWholeFile(owned), ownedText) << c.name;
        for (const char* name : {"freshen.xml", "freshen.tmp"}) {
            const std::filesystem::path planted = m_tmp + "/" + name;
            EXPECT_EQ(std::filesystem::is_symlink(planted), c.links) << c.name << " " << name;
            EXPECT_EQ(ReadWholeFile(planted.string()), ownedText) << c.name << " " << name;
        }
        EXPECT_EQ(TmpListing(), "freshen.tmp freshen.xml ") << c.name;
    }
}

TEST_F(FreshenFaultTest, AReadOnlyTemporaryFolderIsAStepError)
{
    testsupport::SmallTmpfs tmp(m_tmp);
    if (!tmp.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    WriteWholeFile(m_tmp + "/kept.txt", "kept");
    ASSERT_TRUE(tmp.MakeReadOnly());
    const ProgramRun run = Silent("2.0", PadUrl());
    EXPECT_EQ(run.exitCode, freshen::kStepErrorExitCode);
    EXPECT_EQ(run.err, "freshen: Unable to create a temporary folder in " + m_tmp + "/\n");
    EXPECT_TRUE(m_maker->RequestedPaths().empty());
    EXPECT_EQ(ReadWholeFile(m_tmp + "/kept.txt"), "kept");
}

TEST_F(FreshenFaultTest, AFullTemporaryFolderIsAStepErrorAndLeavesNothing)
{
    testsupport::SmallTmpfs tmp(m_tmp, "size=64k");
    if (!tmp.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    tmp.Fill();
    const std::string filler = ReadWholeFile(m_tmp + "/filler");
    m_maker->Serve("/pad.xml", 200, PadText(m_upToDate));
    const ProgramRun run = Silent("2.0", PadUrl());
    // The private folder can still be made, but the PAD file cannot be written into it. That
    // is this computer's fault, not a missing connection, so the probes are not asked.
    EXPECT_EQ(run.exitCode, freshen::kStepErrorExitCode) << run.err;
    EXPECT_TRUE(run.err.starts_with("freshen: Unable to write to " + m_tmp + "/")) << run.err;
    EXPECT_TRUE(run.err.ends_with("/freshen.xml\n")) << run.err;
    EXPECT_EQ(m_maker->RequestedPaths(), std::vector<std::string>{"/pad.xml"});
    EXPECT_LT(run.took, kPadCap);
    EXPECT_EQ(ReadWholeFile(m_tmp + "/filler"), filler);
    EXPECT_EQ(TmpListing(), "filler ");
}

} // namespace

} // namespace freshentest
