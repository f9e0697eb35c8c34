// End-to-end runs of the built lsc program where the files around a scan are not what they
// should be: a FIFO in place of the debug log, and a document that the desktop's opener
// refuses. Each run is bounded in time, so a hang fails the test instead of stalling it.

#include "common/platform/user.h"
#include "tests/lsc/app/lsc_runner.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using lsctest::LscWorld;
using lsctest::ShortDate;

// `timeout` ends a run that hangs, with the exit code 137 of a SIGKILL.
const std::vector<std::string> kBounded = {"/usr/bin/timeout", "-s", "KILL", "30"};

class LscFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (m_user.empty())
            GTEST_SKIP() << "the name of the user we run as cannot be read";
    }

    // A profile found by the current user's name, so no probe waits on the network.
    std::string Profile(const std::string& name, const std::string& execute) const
    {
        return "[" + name + "]\nHostName=" + m_user + "\nExecute=" + execute + "\n";
    }

    std::string Settings() const
    {
        return "[settings]\nHideBatch=1\nDefaultExecDir=" + m_world.Files() + "\n";
    }

    const std::string m_user = platform::GetUserName().value_or("");
    lsctest::ScopedLocale m_locale{"C"};
    LscWorld m_world;
};

TEST_F(LscFiles, FifoInPlaceOfTheLogNeitherBlocksNorStopsTheScan)
{
    const std::string program = m_world.WriteMarkerScript(m_world.Files(), "launched.sh");
    m_world.WriteIni(Settings() + Profile("launched", program));
    ASSERT_EQ(mkfifo(m_world.LogPath().c_str(), 0600), 0);

    const lsctest::RunResult run = m_world.Run({"/execute", "/debug"}, {}, kBounded);
    ASSERT_EQ(run.exitCode, 0) << "the scan hung or failed: " << run.err;
    EXPECT_EQ(m_world.WaitForMarker("launched.sh"), "cwd=" + m_world.Files() + "\n");
    EXPECT_NE(testsupport::ReadWholeFile(m_world.IniPath()).find("LastRunDate=" + ShortDate()),
              std::string::npos);
    // The lines are lost; none went anywhere else.
    EXPECT_TRUE(std::filesystem::is_fifo(m_world.LogPath()));
    EXPECT_TRUE(std::filesystem::is_empty(m_world.WorkDir()));
}

TEST_F(LscFiles, OpenerThatRefusesADocumentIsLoggedAsAFailedLaunch)
{
    const std::string bin = m_world.Root() + "/bin";
    std::filesystem::create_directories(bin);
    // The desktop's opener as it answers a document type that no program is associated with.
    testsupport::WriteWholeFile(bin + "/xdg-open", "#!/bin/sh\nexit 4\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string document = m_world.Files() + "/notes.unknown";
    testsupport::WriteWholeFile(document, "no program opens this\n");
    const std::string next = m_world.WriteMarkerScript(m_world.Files(), "next.sh");
    m_world.WriteIni(Settings() + Profile("document", document) + Profile("next", next));

    const lsctest::RunResult run =
        m_world.Run({"/execute", "/debug"}, {{"PATH", bin + ":/usr/bin:/bin"}}, kBounded);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> expected = {
        "Load : settings",
        "Load : document",
        "Ping : " + m_user,
        "Found: -1",
        "Exec : " + document + " ",
        "Error: xdg-open failed with exit status 4 (the action failed)",
        "Load : next",
        "Ping : " + m_user,
        "Found: -1",
        "Exec : " + next + " ",
    };
    EXPECT_EQ(m_world.ReadLogTexts(), expected);
    EXPECT_FALSE(m_world.WaitForMarker("next.sh").empty());
    // A failed launch is stamped like one that worked.
    const std::string ini = testsupport::ReadWholeFile(m_world.IniPath());
    const std::size_t documentSection = ini.find("[document]");
    EXPECT_LT(ini.find("LastRunDate=" + ShortDate(), documentSection), ini.find("[next]")) << ini;
}

} // namespace
