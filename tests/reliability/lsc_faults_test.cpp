// Faults around the real lsc program: killed at random moments, two at once, a full disk,
// folders that cannot be written, a stopped lock holder and a planted scratch file. Each
// ends in the documented outcome and loses nothing of the user's INI file.

#include "common/platform/user.h"
#include "tests/lsc/app/lsc_runner.h"
#include "tests/support/http_server.h"
#include "tests/support/stopped_lock_holder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using lsctest::LscWorld;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// A hand-edited profile file: comments, blank lines, keys the program does not know, and
// profiles that launch, so that every scan stamps their LastRunDate.
std::string HandEditedIni(const LscWorld& world, int profiles)
{
    const std::string program = world.WriteMarkerScript(world.Files(), "ran.sh");
    const std::string user = platform::GetUserName().value_or("");
    std::string text = "; Lanscout profiles, edited by hand\n\n[settings]\nHideBatch=1\n"
                       "Colour=blue\n\n";
    for (int i = 0; i < profiles; ++i) {
        text += "[profile " + std::to_string(i) + "]\n; starts the script when we are us\n";
        text += "HostName=" + user + "\nExecute=" + program + "\nDoIfFound=1\nOnceAday=0\n";
        text += "LastRunDate=01/01/20\nOwner=someone else\n\n";
    }
    return text + "; the end\n";
}

// The file with every LastRunDate value blanked: what must stay the same byte for byte.
std::string WithoutDates(const std::string& text)
{
    return std::regex_replace(text, std::regex("LastRunDate=[^\n]*"), "LastRunDate=");
}

// Runs as a user without the right to override file permissions, as root would otherwise
// write into any folder.
std::vector<std::string> WithoutOverride()
{
    return {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
}

class LscFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (platform::GetUserName().value_or("").empty())
            GTEST_SKIP() << "the name of the user we run as cannot be read";
    }

    lsctest::ScopedLocale locale{"C"};
    LscWorld world;
};

TEST_F(LscFaults, KilledAtRandomMomentsTheFileStaysWholeAndOnlyDatesChange)
{
    const std::string original = HandEditedIni(world, 5);
    world.WriteIni(original);
    // The kills fall anywhere in a run, its writes included: up to the time a whole run takes
    // here (the slowest of three), which a sanitizer build makes several times longer.
    long runUs = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(world.Run({"/execute"}).exitCode, 0);
        runUs = std::max<long>(runUs, std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
    }
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delayUs(runUs / 10, runUs);
    int killed = 0;
    for (int run = 0; run < 200; ++run) {
        const long delay = delayUs(random);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%ld.%06ld", delay / 1000000, delay % 1000000);
        const lsctest::RunResult result =
            world.Run({"/execute"}, {}, {"/usr/bin/timeout", "-s", "KILL", seconds});
        killed += result.exitCode == 137;
        const std::string now = ReadWholeFile(world.IniPath());
        ASSERT_EQ(WithoutDates(now), WithoutDates(original))
            << "run " << run << " killed after " << delay << " us; seed " << seed;
    }
    // A killed writer may leave its unfinished replacement behind; the next whole run clears it.
    EXPECT_EQ(world.Run({"/execute"}).exitCode, 0);
    EXPECT_EQ(WithoutDates(ReadWholeFile(world.IniPath())), WithoutDates(original));
    for (const auto& entry : std::filesystem::directory_iterator(world.DataDir()))
        EXPECT_EQ(entry.path().filename(), "Lanscout.ini") << "seed " << seed;
    RecordProperty("killed", killed);
    std::cout << "seed " << seed << ": " << killed << " of 200 runs killed\n";
    EXPECT_GT(killed, 0) << "no run was killed; seed " << seed;
}

TEST_F(LscFaults, TwoProgramsScanningTheSameFileLoseNothing)
{
    const std::string original = HandEditedIni(world, 3);
    world.WriteIni(original);
    const auto scans = [this](int count, int& failures) {
        for (int i = 0; i < count; ++i)
            failures += world.Run({"/execute", "/debug"}).exitCode != 0;
    };
    int failuresA = 0;
    int failuresB = 0;
    std::thread a(scans, 100, std::ref(failuresA));
    std::thread b(scans, 100, std::ref(failuresB));
    a.join();
    b.join();
    EXPECT_EQ(failuresA + failuresB, 0);
    const std::string now = ReadWholeFile(world.IniPath());
    EXPECT_EQ(WithoutDates(now), WithoutDates(original));
    EXPECT_EQ(now.find("01/01/20"), std::string::npos) << "a date was never stamped";
    // Every log line whole: each ends in CR LF and holds its TAB, and there are as many
    // "Load" lines as scans times profiles.
    std::vector<lsctest::LogLine> lines;
    ASSERT_NO_THROW(lines = world.ReadLog());
    int loads = 0;
    for (const lsctest::LogLine& line : lines)
        loads += line.text.starts_with("Load : profile ");
    EXPECT_EQ(loads, 200 * 3);
}

// A small file system of its own, full to the last block.
class FullDisk
{
public:
    explicit FullDisk(const std::string& folder) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        m_mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~FullDisk()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    void Fill() const
    {
        const int fd = open((m_folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        const char byte = 'x';
        while (write(fd, &byte, 1) > 0) {
        }
        close(fd);
    }

private:
    std::string m_folder;
    bool m_mounted = false;
};

TEST_F(LscFaults, FullDiskEndsTheScanWithTheWriteErrorAndKeepsTheFile)
{
    const std::string config = world.Root() + "/full";
    FullDisk disk(config);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    std::filesystem::create_directories(config + "/Lanscout");
    const std::string ini = config + "/Lanscout/Lanscout.ini";
    const std::string original = HandEditedIni(world, 2);
    WriteWholeFile(ini, original);
    disk.Fill();

    const lsctest::RunResult result =
        world.Run({"/execute", "/debug"}, {{"XDG_CONFIG_HOME", config}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Unable to write to " + ini), std::string::npos) << result.err;
    EXPECT_EQ(ReadWholeFile(ini), original);
}

TEST_F(LscFaults, UnwritableFoldersEndTheScanWithTheWriteErrorAndKeepTheFile)
{
    if (!std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "setpriv is not installed";
    const std::string original = HandEditedIni(world, 2);
    world.WriteIni(original);
    std::filesystem::permissions(world.DataDir(), std::filesystem::perms::owner_read
                                                      | std::filesystem::perms::owner_exec);
    const lsctest::RunResult result = world.Run({"/execute", "/debug"}, {}, WithoutOverride());
    std::filesystem::permissions(world.DataDir(), std::filesystem::perms::owner_all);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Unable to write to " + world.IniPath()), std::string::npos)
        << result.err;
    EXPECT_EQ(ReadWholeFile(world.IniPath()), original);
}

TEST_F(LscFaults, StoppedLockHolderEndsTheScanWithTheWriteError)
{
    const std::string original = HandEditedIni(world, 1);
    world.WriteIni(original);
    testsupport::StoppedLockHolder holder(world.DataDir());
    ASSERT_TRUE(holder.Holding());
    const auto start = std::chrono::steady_clock::now();
    const lsctest::RunResult result = world.Run({"/execute"});
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Unable to write to " + world.IniPath()), std::string::npos)
        << result.err;
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_EQ(ReadWholeFile(world.IniPath()), original);
}

// Another user's file, or a link to one, under the scratch name in the temporary folder: the
// web probe must neither write through it nor read it as the download.
TEST_F(LscFaults, PlantedScratchFileIsNeitherFollowedNorTrusted)
{
    testsupport::HttpServer server;
    server.Serve("/index.html", 200, "<html>here</html>\n");
    const std::string victim = world.Root() + "/victim";
    WriteWholeFile(victim, "precious\n");
    const std::string tmp = world.Root() + "/planted-tmp";
    std::filesystem::create_directories(tmp);
    std::filesystem::create_symlink(victim, tmp + "/lsc.tmp");
    const std::string program = world.WriteMarkerScript(world.Files(), "found.sh");
    world.WriteIni("[settings]\nHideBatch=1\n[web]\nHostName=" + server.Url("/index.html")
                   + "\nExecute=" + program + "\n");
    const lsctest::RunResult result = world.Run({"/execute"}, {{"TMPDIR", tmp}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(victim), "precious\n");
    EXPECT_TRUE(std::filesystem::is_symlink(tmp + "/lsc.tmp"));
    EXPECT_FALSE(world.WaitForMarker("found.sh", std::chrono::seconds(5)).empty())
        << "the download did not count as found";
}

} // namespace
