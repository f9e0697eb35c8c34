// When the network counts as still coming up, and what a wait says of itself.

#include "lsc/core/network_wait.h"
#include "lsc/core/store.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lsc {
namespace {

using platform::NetworkState;

// Connecting counts as coming up by itself; Disconnected and Unknown do so only while
// NetworkManager is starting.
TEST(NetworkWait, WaitsOnlyWhileTheNetworkComesUp)
{
    struct Case
    {
        NetworkState state;
        bool startingUp;
        bool comingUp;
        // The three connected states share one text, so the reason does not tell how far the
        // connection reaches.
        const char* reason;
    };
    const Case cases[] = {
        {NetworkState::Connecting, false, true, "network connecting"},
        {NetworkState::Disconnected, true, true, "NetworkManager starting up"},
        {NetworkState::Unknown, true, true, "NetworkManager starting up"},
        {NetworkState::Disconnected, false, false, "network disconnected"},
        {NetworkState::Disconnecting, false, false, "network disconnecting"},
        // Connected or asleep ends every wait, also while NetworkManager still starts up.
        {NetworkState::ConnectedLocal, true, false, "network connected"},
        {NetworkState::ConnectedSite, false, false, "network connected"},
        {NetworkState::ConnectedGlobal, true, false, "network connected"},
        {NetworkState::Asleep, true, false, "network asleep"},
    };
    for (const Case& c : cases) {
        const platform::NetworkStartup startup{c.state, c.startingUp};
        EXPECT_EQ(NetworkComingUp(startup), c.comingUp) << c.reason;
        EXPECT_EQ(WaitReason(startup, ""), c.reason);
    }
    // With no state to judge, the second argument becomes the reason; the rows above pass it empty
    // because their state supplies one.
    EXPECT_EQ(WaitReason(std::nullopt, "NetworkManager is not on the system bus"),
              "NetworkManager is not on the system bus");
}

TEST(NetworkWait, TheLogLineSaysWhyHowLongAndWhatEndedIt)
{
    // Time is shown in seconds with one decimal, so 3249 ms reads 3.2 s. The text in brackets is
    // what ended the wait; when nothing waited, as in the last case, it is the reason instead.
    EXPECT_EQ(
        WaitLogText({true, "network connecting", std::chrono::milliseconds(3249), "connected"}),
        "network connecting, 3.2 s (connected)");
    EXPECT_EQ(WaitLogText({true, "NetworkManager starting up", std::chrono::milliseconds(30000),
                           "the bound"}),
              "NetworkManager starting up, 30.0 s (the bound)");
    EXPECT_EQ(WaitLogText({false, "network connected", {}, ""}), "none (network connected)");
    // Turned off, nothing is asked and nothing waits.
    const NetworkWait off = WaitForNetwork(0, false);
    EXPECT_FALSE(off.waited);
    EXPECT_EQ(off.reason, "WaitForNetworkSeconds=0");
}

// No control of the window sets the key, so every write leaves it as it stands.
TEST(NetworkWait, TheKeyIsReadWithTheSettingsAndKeptBySaveSettings)
{
    // A missing key and a value that is no number both read as 30, while -3 is kept as it is. The
    // key is matched without regard to case, and blanks around "=" are allowed.
    const struct
    {
        const char* line;
        int expected;
    } cases[] = {
        {"", 30},
        {"WaitForNetworkSeconds=0\n", 0},
        {"WaitForNetworkSeconds=5\n", 5},
        {"waitfornetworkseconds = 12\n", 12},
        {"WaitForNetworkSeconds=-3\n", -3},
        {"WaitForNetworkSeconds=soon\n", 30},
    };
    testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    std::filesystem::create_directories(folder);
    const std::string ini = folder + "/Lanscout.ini";
    for (const auto& c : cases) {
        // The file is written anew for each row, and a new Store reads it, so no value carries
        // over from the row before.
        testsupport::WriteWholeFile(ini, "[settings]\nRepeatMinutes=5\n" + std::string(c.line));
        Store store;
        store.LoadSettings();
        EXPECT_EQ(store.Record().WaitForNetworkSeconds, c.expected) << c.line;
        // Changing 5 to 7 lets the check below prove that SaveSettings really wrote the file;
        // otherwise an untouched file would pass too.
        store.Record().RepeatMinutes = 7;
        store.SaveSettings();
        const std::string written = testsupport::ReadWholeFile(ini);
        EXPECT_NE(written.find("RepeatMinutes=7"), std::string::npos) << written;
        // The empty row needs its own check, since a search for an empty string succeeds in any
        // text. Here the save must not add the key with its default.
        if (*c.line == '\0') {
            EXPECT_EQ(written.find("WaitForNetworkSeconds"), std::string::npos) << written;
        } else {
            // The whole line is sought as written, so "waitfornetworkseconds = 12" must keep its
            // case and blanks, and "soon" must not be replaced by the 30 it was read as.
            EXPECT_NE(written.find(c.line), std::string::npos) << written;
        }
    }
}

} // namespace
} // namespace lsc
