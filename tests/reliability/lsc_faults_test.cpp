// Faults around the real lsc program: killed at random moments, two at once, a full disk
// (for everything, for the debug log alone, for the autostart folder), folders that cannot be
// written, a stopped lock holder and a planted scratch file. Each ends in the documented
// outcome and loses nothing of the user's INI file.

#include "common/platform/user.h"
#include "tests/lsc/app/lsc_runner.h"
#include "tests/support/http_server.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/stopped_lock_holder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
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
// Profile i starts the script "profile<i>.sh", whose marker tells that it ran.
std::string HandEditedIni(const LscWorld& world, int profiles)
{
    const std::string user = platform::GetUserName().value_or("");
    std::string text = "; Lanscout profiles, edited by hand\n\n[settings]\nHideBatch=1\n"
                       "Colour=blue\n\n";
    for (int i = 0; i < profiles; ++i) {
        const std::string program =
            world.WriteMarkerScript(world.Files(), "profile" + std::to_string(i) + ".sh");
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

// What every whole scan of `HandEditedIni` leaves: each profile launched and stamped with
// today, and no other byte of the file changed.
void ExpectAWholeScan(const LscWorld& world, const std::string& original, int profiles)
{
    const std::string now = ReadWholeFile(world.IniPath());
    EXPECT_EQ(WithoutDates(now), WithoutDates(original));
    const std::string stamp = "LastRunDate=" + lsctest::ShortDate() + "\n";
    int stamped = 0;
    for (auto at = now.find(stamp); at != std::string::npos; at = now.find(stamp, at + 1))
        ++stamped;
    EXPECT_EQ(stamped, profiles) << now;
    for (int i = 0; i < profiles; ++i)
        EXPECT_FALSE(world.WaitForMarker("profile" + std::to_string(i) + ".sh").empty())
            << "profile " << i << " was not launched";
}

// A run that hangs is killed after this long, which then reads as exit code 137.
std::vector<std::string> WithinAMinute()
{
    return {"/usr/bin/timeout", "-s", "KILL", "60"};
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

TEST_F(LscFaults, FullDiskEndsTheScanWithTheWriteErrorAndKeepsTheFile)
{
    const std::string config = world.Root() + "/full";
    testsupport::SmallTmpfs disk(config);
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

// The file of another file system bound over `target`, which must exist, for as long as the
// object lives; so one file can lie on a full disk while its folder lies on a roomy one.
class BoundFile
{
public:
    BoundFile(const std::string& source, const std::string& target) : m_target(target)
    {
        m_bound = mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BoundFile()
    {
        if (m_bound)
            umount2(m_target.c_str(), MNT_DETACH);
    }
    BoundFile(const BoundFile&) = delete;
    BoundFile& operator=(const BoundFile&) = delete;

    bool Bound() const { return m_bound; }

private:
    std::string m_target;
    bool m_bound = false;
};

// How the debug log reaches a full disk of its own while the INI file has room.
struct FullLogCase
{
    const char* name;
    bool
        linked; ///< the log is a symbolic link onto the disk; else the disk's file is bound over it
    std::size_t room;               ///< bytes the disk still takes
    std::vector<std::string> lines; ///< the whole lines that fit, by their texts
};

class LscFullLogDisk : public LscFaults, public ::testing::WithParamInterface<FullLogCase>
{
};

// The texts of the whole lines (CR LF ended) in `log`; what follows the last CR LF is left out.
std::vector<std::string> WholeLineTexts(const std::string& log)
{
    std::vector<std::string> texts;
    for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = log.substr(at, end - at);
        texts.push_back(line.substr(line.find('\t') + 1));
    }
    return texts;
}

TEST_P(LscFullLogDisk, ScanProbesLaunchesAndStampsAndTheLogKeepsItsLines)
{
    const FullLogCase& param = GetParam();
    testsupport::SmallTmpfs disk(world.Root() + "/logdisk");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // The log holds an earlier run's line, which fills its first page of the disk but for
    // `room` bytes; the filler takes every other page.
    const std::string onDisk = world.Root() + "/logdisk/Lanscout.log";
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::string stamp = "01/01/20 00:00:00\tLoad : ";
    const std::string earlier =
        stamp + std::string(page - param.room - stamp.size() - 2, 'x') + "\r\n";
    WriteWholeFile(onDisk, earlier);
    disk.Fill();
    std::optional<BoundFile> bound;
    if (param.linked) {
        std::filesystem::create_symlink(onDisk, world.LogPath());
    } else {
        WriteWholeFile(world.LogPath(), "");
        bound.emplace(onDisk, world.LogPath());
        ASSERT_TRUE(bound->Bound());
    }
    const std::string original = HandEditedIni(world, 3);
    world.WriteIni(original);

    const lsctest::RunResult result = world.Run({"/execute", "/debug"}, {}, WithinAMinute());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // A log that cannot grow is no failure of the scan, and nothing tells the user of it.
    EXPECT_EQ(result.err, "");
    ExpectAWholeScan(world, original, 3);

    // The room took the scan's first lines, whole and in order, and nothing else came in.
    const std::string log = ReadWholeFile(onDisk);
    ASSERT_TRUE(log.starts_with(earlier));
    EXPECT_LE(log.size(), page);
    EXPECT_EQ(WholeLineTexts(log.substr(earlier.size())), param.lines);
    // The log's place is still the one the user gave it, and no log appeared elsewhere.
    EXPECT_EQ(std::filesystem::is_symlink(world.LogPath()), param.linked);
    EXPECT_EQ(testsupport::SortedEntries(world.DataDir()),
              (std::vector<std::string>{"Lanscout.ini", "Lanscout.log"}));
    EXPECT_TRUE(std::filesystem::is_empty(world.WorkDir()));
}

// A line in the C locale is 18 bytes of date and time with the TAB, the text and CR LF.
INSTANTIATE_TEST_SUITE_P(Cases, LscFullLogDisk,
                         ::testing::Values(FullLogCase{"BoundOverTheLog", false, 0, {}},
                                           FullLogCase{"LinkedFromTheLog", true, 0, {}},
                                           FullLogCase{"RoomForTwoLines",
                                                       false,
                                                       80,
                                                       {"Load : settings", "Load : profile 0"}}),
                         [](const auto& test) { return std::string(test.param.name); });

// What the autostart folder is like when `lsc /execute` starts at log-on.
enum class FolderState
{
    Writable,
    Full,
    ReadOnly,
};

class LscStartupWithAutostartFolder : public LscFaults,
                                      public ::testing::WithParamInterface<FolderState>
{
};

// Nothing at start-up tests or repairs the log-on entry: only applying the settings does.
// So the scan runs as usual and the folder is left as it was, whatever state it is in.
TEST_P(LscStartupWithAutostartFolder, ScanRunsAndTheFolderIsNotTouched)
{
    const std::string folder = std::filesystem::path(world.DataDir()).parent_path() / "autostart";
    std::optional<testsupport::SmallTmpfs> disk;
    if (GetParam() == FolderState::Writable) {
        std::filesystem::create_directories(folder);
    } else {
        disk.emplace(folder);
        if (!disk->Mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
        if (GetParam() == FolderState::Full)
            disk->Fill();
        else
            ASSERT_TRUE(disk->MakeReadOnly());
    }
    const std::vector<std::string> before = testsupport::SortedEntries(folder);
    const std::string original = std::regex_replace(
        HandEditedIni(world, 2), std::regex("\\[settings\\]\n"), "[settings]\nLoadWithWindows=1\n");
    world.WriteIni(original);

    const lsctest::RunResult result = world.Run({"/execute", "/debug"}, {}, WithinAMinute());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ExpectAWholeScan(world, original, 2);
    EXPECT_EQ(testsupport::SortedEntries(folder), before);
    EXPECT_EQ(testsupport::SortedEntries(world.DataDir()),
              (std::vector<std::string>{"Lanscout.ini", "Lanscout.log"}));
    EXPECT_TRUE(std::filesystem::is_empty(world.WorkDir()));
}

INSTANTIATE_TEST_SUITE_P(States, LscStartupWithAutostartFolder,
                         ::testing::Values(FolderState::Writable, FolderState::Full,
                                           FolderState::ReadOnly),
                         [](const auto& test) {
                             switch (test.param) {
                             case FolderState::Writable:
                                 return "Writable";
                             case FolderState::Full:
                                 return "Full";
                             case FolderState::ReadOnly:
                                 return "ReadOnly";
                             }
                             return "";
                         });

} // namespace
