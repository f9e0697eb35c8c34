// The scan's own contract with its caller; what it launches and logs is covered end to end by
// the tests that run the lsc program.

#include "common/ini/group_commit.h"
#include "common/ini/ini_accessor.h"
#include "common/ini/write_error.h"
#include "common/platform/local_time.h"
#include "lsc/core/scan.h"
#include "lsc/core/store.h"
#ifndef _WIN32
#include "tests/support/http_server.h"
#include "tests/support/own_network.h"
#include "tests/support/small_tmpfs.h"
#endif
#include "tests/support/temp_world.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(RunScan, ShowsEveryLoadedSectionInFileOrderAndEndsOnTheLast)
{
    const testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    std::filesystem::create_directories(folder);
    testsupport::WriteWholeFile(folder + "/Lanscout.ini",
                                "[Office]\nHostName=/no/such/place\nExecute=run.sh\n"
                                "[settings]\nHideBatch=1\n"
                                "[Home]\nHostName=someone-else\nDoIfFound=1\n");
    lsc::Store store;
    std::vector<std::string> shown;
    const lsc::ScanHooks hooks{
        [&](const lsc::TIniRec& rec) { shown.push_back(rec.ProfileName + ":" + rec.HostName); },
        false};

    lsc::RunScan(store, hooks);

    EXPECT_EQ(shown, (std::vector<std::string>{"Office:/no/such/place",
                                               "settings:", "Home:someone-else"}));
    EXPECT_EQ(store.Record().ProfileName, "Home");
    EXPECT_EQ(store.SectionNames().size(), 3u);
}

TEST(RunScan, AnEmptyFileShowsNothing)
{
    const testsupport::TempWorld world;
    lsc::Store store;
    int shown = 0;
    lsc::RunScan(store, lsc::ScanHooks{[&](const lsc::TIniRec&) { ++shown; }, false});
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(store.Record().ProfileName.empty());
}

TEST(ProgramName, TakesOffOnePairOfQuotesAroundTheWholeValue)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\"/opt/my tools/run.sh\"", "/opt/my tools/run.sh"},
        {"'/opt/run.sh'", "/opt/run.sh"},
        {"\"/opt/run.sh", "\"/opt/run.sh"},
        {"/opt/\"x\"", "/opt/\"x\""},
        {"\"'x'\"", "'x'"},
        {"\"", "\""},
        {"\"\"", ""},
        {"run.sh", "run.sh"},
    };
    for (const auto& [execute, program] : cases)
        EXPECT_EQ(lsc::ProgramName(execute), program) << execute;
}

#ifndef _WIN32
// Profiles that each find their folder and launch /bin/true, so every one is stamped.
std::string LaunchingProfiles(const std::string& folder, int count)
{
    std::string ini = "; edited by hand\n[settings]\nHideBatch=1\n\n";
    for (int i = 0; i < count; ++i)
        ini += "[p" + std::to_string(i) + "]\nHostName=" + folder
               + "\nExecute=/bin/true\nLastRunDate=01/01/20\nNote=kept\n\n";
    return ini;
}

std::string StampedToday(const std::string& ini)
{
    return std::regex_replace(ini, std::regex("LastRunDate=[^\n]*"),
                              "LastRunDate=" + platform::FormatShortDate(platform::Today()));
}

// The stamps are written by a thread of their own while the scan goes on; whoever reads the
// file once the scan has returned (the window, the next scan, the user) must find them all.
TEST(RunScan, EveryStampIsOnTheDiskWhenItReturns)
{
    const testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    std::filesystem::create_directories(folder);
    const std::string ini = LaunchingProfiles(folder, 60);
    testsupport::WriteWholeFile(folder + "/Lanscout.ini", ini);

    lsc::Store store;
    lsc::RunScan(store, {});

    EXPECT_EQ(testsupport::ReadWholeFile(folder + "/Lanscout.ini"), StampedToday(ini));
}

// A launch whose profile was stamped today already changes nothing in the file, so the scan
// neither replaces the file nor waits for the folder's lock, which another program holds here.
TEST(RunScan, StampsThatAreAlreadyTodaysWriteNothingAndWaitForNoLock)
{
    const testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    std::filesystem::create_directories(folder);
    const std::string ini = StampedToday(LaunchingProfiles(folder, 20));
    const std::string path = folder + "/Lanscout.ini";
    testsupport::WriteWholeFile(path, ini);
    struct stat before
    {
    };
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    std::packaged_task<void()> scan([] {
        lsc::Store store;
        lsc::RunScan(store, {});
    });
    std::future<void> done = scan.get_future();
    std::thread scanner(std::move(scan));
    const bool returned = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    close(lock);
    scanner.join();
    EXPECT_TRUE(returned) << "the scan waited for the lock";
    done.get();

    struct stat after
    {
    };
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(testsupport::ReadWholeFile(path), ini);
}

// Writes into the file as another well-behaved writer does: under the folder's lock, a new
// file renamed over the old one.
void EditUnderTheLock(const std::string& folder, const std::string& from, const std::string& to)
{
    const int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    std::string content = testsupport::ReadWholeFile(folder + "/Lanscout.ini");
    const std::size_t at = content.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    content.replace(at, from.size(), to);
    testsupport::WriteWholeFile(folder + "/edited.tmp", content);
    std::filesystem::rename(folder + "/edited.tmp", folder + "/Lanscout.ini");
    close(lock);
}

// Another writer edits profiles whose stamps are still on their way to the disk: its edits and
// every stamp survive.
TEST(RunScan, EditsOfAnotherWriterDuringTheScanAreKept)
{
    const testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    std::filesystem::create_directories(folder);
    constexpr int kProfiles = 30;
    const std::string ini = LaunchingProfiles(folder, kProfiles);
    testsupport::WriteWholeFile(folder + "/Lanscout.ini", ini);

    std::string expected = ini;
    int loaded = 0;
    const lsc::ScanHooks hooks{
        [&](const lsc::TIniRec&) {
            const int index = loaded++ - 1; // after the settings
            if (index < 1 || index % 3 != 1)
                return;
            // The profile before, just stamped.
            const std::string header = "[p" + std::to_string(index - 1) + "]\n";
            EditUnderTheLock(folder, header, header + "Edited=yes\n");
            expected.replace(expected.find(header), header.size(), header + "Edited=yes\n");
        },
        false};
    lsc::Store store;
    lsc::RunScan(store, hooks);

    EXPECT_EQ(loaded, kProfiles + 1);
    EXPECT_EQ(testsupport::ReadWholeFile(folder + "/Lanscout.ini"), StampedToday(expected));
}

// The disk fails in the middle of a scan, after its first stamps: the scan ends with the write
// error, launches nothing once it is known, and the file keeps everything but dates.
TEST(RunScan, AFailedStampEndsTheScanBeforeMoreLaunches)
{
    const std::vector<std::pair<const char*, std::function<void(const testsupport::SmallTmpfs&)>>>
        failures = {
            {"full disk", [](const testsupport::SmallTmpfs& disk) { disk.Fill(); }},
            // Made read-only once; a remount is refused while a commit has a file open for
            // writing, so it is tried again at the next profile.
            {"read-only disk",
             [readOnly = false](const testsupport::SmallTmpfs& disk) mutable {
                 if (!readOnly)
                     readOnly = disk.MakeReadOnly();
             }},
        };
    for (const auto& [what, fail] : failures) {
        const testsupport::TempWorld world;
        const testsupport::SmallTmpfs disk(world.ConfigHome());
        if (!disk.Mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
        const std::string folder = world.ConfigHome() + "/Lanscout";
        std::filesystem::create_directories(folder);
        constexpr int kProfiles = 2 * static_cast<int>(ini::GroupCommit::kMostWaiting) + 20;
        const std::string ini = LaunchingProfiles(folder, kProfiles);
        testsupport::WriteWholeFile(folder + "/Lanscout.ini", ini);
        // The fallback in the working folder is on the failing disk as well.
        const testsupport::ScopedWorkingDirectory cwd(folder);

        int loaded = 0;
        // The settings, then p0 and p1, both stamped; from then on the disk fails. It fails
        // again at each profile: a commit in flight when the disk is filled frees the old
        // file's space as it renames, which the next commit's file would take up again.
        const lsc::ScanHooks hooks{[&](const lsc::TIniRec&) {
                                       if (++loaded >= 4)
                                           fail(disk);
                                   },
                                   false};
        std::string error;
        lsc::Store store;
        try {
            lsc::RunScan(store, hooks);
        } catch (const ini::WriteError& e) {
            error = e.what();
        }

        EXPECT_TRUE(error.starts_with("Unable to write to ")) << what << ": " << error;
        // Each launch waits while a number of stamps wait, so once a commit fails the scan
        // stops after at most the launches of that commit and of those waiting behind it.
        EXPECT_LE(loaded, 4 + 2 * static_cast<int>(ini::GroupCommit::kMostWaiting) + 1) << what;
        const std::string now = testsupport::ReadWholeFile(folder + "/Lanscout.ini");
        EXPECT_EQ(std::regex_replace(now, std::regex("LastRunDate=[^\n]*"), "LastRunDate="),
                  std::regex_replace(ini, std::regex("LastRunDate=[^\n]*"), "LastRunDate="))
            << what;
        EXPECT_NE(now.find("[p0]\nHostName=" + folder + "\nExecute=/bin/true\nLastRunDate="
                           + platform::FormatShortDate(platform::Today())),
                  std::string::npos)
            << what << ": the first stamp was committed before the failure";
    }
}
#endif

#ifndef _WIN32
// The test HTTP server is built on Linux sockets.
// A probe of a web address waits for the server. What is edited in that time, by the window of
// another instance or by a text editor, must survive the scan's stamp.
TEST(RunScan, EditsMadeWhileAProfileIsProbedAreKept)
{
    std::string why;
    if (!testsupport::EnterOwnNetwork(why))
        GTEST_SKIP() << why;
    const testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    const std::string path = folder + "/Lanscout.ini";
    std::filesystem::create_directories(folder);
    testsupport::HttpServer server;
    constexpr int kProfiles = 20;
    std::string ini = "[settings]\nHideBatch=1\n";
    for (int i = 0; i < kProfiles; ++i) {
        const std::string page = "/slow-" + std::to_string(i);
        server.Hold(page, 200, "up");
        ini += "[p" + std::to_string(i) + "]\nHostName=" + server.Url(page)
               + "\nExecute=/bin/true\nParameters=as loaded\n";
    }
    testsupport::WriteWholeFile(path, ini);

    lsc::Store store;
    std::string scanError;
    std::thread scan([&] {
        try {
            lsc::RunScan(store, {});
        } catch (const std::exception& error) {
            scanError = error.what();
        }
    });
    int edited = 0;
    for (int i = 0; i < kProfiles; ++i) {
        const std::string page = "/slow-" + std::to_string(i);
        if (server.WaitForRequest(page)) {
            ini::IniAccessor edit(path);
            const std::string name = "p" + std::to_string(i);
            edit.WriteString(name, "Parameters", "edited " + std::to_string(i));
            edit.WriteString(name, "Note", "added");
            edit.WriteString("settings", "Edits", std::to_string(i + 1));
            edit.Commit();
            ++edited;
        }
        server.Release(page);
    }
    scan.join();
    ASSERT_EQ(scanError, "");
    ASSERT_EQ(edited, kProfiles);

    const ini::IniAccessor after(path);
    const std::string today = platform::FormatShortDate(platform::Today());
    int kept = 0;
    for (int i = 0; i < kProfiles; ++i) {
        const std::string name = "p" + std::to_string(i);
        EXPECT_EQ(after.ReadString(name, "LastRunDate", ""), today) << name;
        kept += after.ReadString(name, "Parameters", "") == "edited " + std::to_string(i)
                && after.ReadString(name, "Note", "") == "added";
    }
    EXPECT_EQ(kept, kProfiles);
    EXPECT_EQ(after.ReadString("settings", "Edits", ""), std::to_string(kProfiles));
}
#endif

} // namespace
