// The ScanOnNetworkChange key: read with the settings, and left as it stands by every write,
// since no control of the window sets it.

#include "lsc/core/store.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lsc {
namespace {

TEST(ScanOnNetworkChange, IsReadWithTheSettingsAndKeptBySaveSettings)
{
    // Only the value 0 switches the setting off: a missing key and even "yes" leave it on. The
    // key's name is matched without regard to case, and spaces around the equals sign are ignored.
    const struct
    {
        const char* line;
        bool expected;
    } cases[] = {
        {"", true},
        {"ScanOnNetworkChange=0\n", false},
        {"ScanOnNetworkChange=1\n", true},
        {"ScanOnNetworkChange=yes\n", true},
        {"scanonnetworkchange = 0\n", false},
    };
    testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    std::filesystem::create_directories(folder);
    const std::string ini = folder + "/Lanscout.ini";
    for (const auto& c : cases) {
        testsupport::WriteWholeFile(ini, "[settings]\nRepeatMinutes=5\n" + std::string(c.line)
                                             + "[office]\nHostName=server\n");
        // A new store for each case, so that no value read earlier can carry over.
        Store store;
        store.LoadSettings();
        EXPECT_EQ(store.Record().ScanOnNetworkChange, c.expected) << c.line;

        // Changes a different key, so that the save has something to write.
        store.Record().RepeatMinutes = 7;
        store.SaveSettings();
        const std::string written = testsupport::ReadWholeFile(ini);
        EXPECT_NE(written.find("RepeatMinutes=7"), std::string::npos) << written;
        // A key that was not in the file must not be added with its default. One that was there
        // must keep its line to the letter, spacing and case included.
        if (*c.line == '\0')
            EXPECT_EQ(written.find("ScanOnNetworkChange"), std::string::npos) << written;
        else
            EXPECT_NE(written.find(c.line), std::string::npos) << written;
        // Read again from the saved file, the setting must still mean the same.
        store.LoadSettings();
        EXPECT_EQ(store.Record().ScanOnNetworkChange, c.expected) << c.line;
    }
}

} // namespace
} // namespace lsc
