// The scan's own contract with its caller; what it launches and logs is covered end to end by
// the tests that run the lsc program.

#include "common/ini/ini_accessor.h"
#include "common/platform/local_time.h"
#include "lsc/core/scan.h"
#include "lsc/core/store.h"
#ifndef _WIN32
#include "tests/support/http_server.h"
#include "tests/support/own_network.h"
#endif
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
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
