// The scan's own contract with its caller; what it launches and logs is covered end to end by
// the tests that run the lsc program.

#include "lsc/core/scan.h"
#include "lsc/core/store.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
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

} // namespace
