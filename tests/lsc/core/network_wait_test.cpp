// When the network counts as still coming up, and what a wait says of itself.

#include "lsc/core/network_wait.h"

#include <gtest/gtest.h>

namespace lsc {
namespace {

using platform::NetworkState;

TEST(NetworkWait, WaitsOnlyWhileTheNetworkComesUp)
{
    struct Case
    {
        NetworkState state;
        bool startingUp;
        bool comingUp;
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
    EXPECT_EQ(WaitReason(std::nullopt, "NetworkManager is not on the system bus"),
              "NetworkManager is not on the system bus");
}

TEST(NetworkWait, TheLogLineSaysWhyHowLongAndWhatEndedIt)
{
    EXPECT_EQ(WaitLogText({true, "network connecting", std::chrono::milliseconds(3249), "connected"}),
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

} // namespace
} // namespace lsc
