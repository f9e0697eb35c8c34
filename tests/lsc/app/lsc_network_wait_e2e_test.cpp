// The log-on scan's wait for the network: `lsc /execute /debug` run as a program against
// NetworkManager's interface on a private system bus, one case per way the network can be.

#include "lsc_runner.h"
#include "tests/support/nm_mock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::system_clock;
using std::chrono::milliseconds;
using testsupport::NmMock;

constexpr int kConnecting = 40;
constexpr int kConnectedGlobal = 70;

// A Wi-Fi device that will join "Office" through an access point in reach.
struct Office
{
    std::string device;
    std::string accessPoint;
};

Office InReach(const NmMock& mock)
{
    const std::string device = mock.AddWifiDevice("wlan0", 30);
    return {device, mock.AddAccessPoint(device, "ap1", "Office", "aa:bb:cc:dd:ee:01")};
}

TEST(LscNetworkWait, TheLogonScanWaitsWhileTheNetworkComesUp)
{
    if (const std::string missing = NmMock::Missing(); !missing.empty())
        GTEST_SKIP() << missing;
    struct Case
    {
        const char* what;
        bool withNetworkManager;
        int state;            ///< NetworkManager's State at the start
        int seconds;          ///< WaitForNetworkSeconds; -1 leaves the key out (30)
        bool connectAfter2s;  ///< the network comes up 2 s into the run
        bool freeze;          ///< the mock takes calls and never answers
        const char* waitLine; ///< how the log's wait line starts; null: no wait line
        milliseconds atLeast; ///< the run took at least
        milliseconds atMost;  ///< and at most
    };
    const Case cases[] = {
        {"connecting, then connected after 2 s", true, kConnecting, -1, true, false,
         "Wait : network connecting, 2.", milliseconds(1900), milliseconds(4000)},
        {"connecting for ever", true, kConnecting, 2, false, false, "Wait : network connecting, 2.",
         milliseconds(1900), milliseconds(4000)},
        {"connected already", true, kConnectedGlobal, -1, false, false, nullptr, milliseconds(0),
         milliseconds(900)},
        {"no NetworkManager", false, 0, -1, false, false, nullptr, milliseconds(0),
         milliseconds(900)},
        // At most a second of waiting, then the two Wi-Fi probes, each at most a second too.
        {"a NetworkManager that never answers", true, kConnecting, -1, false, true, nullptr,
         milliseconds(2900), milliseconds(3900)},
        {"WaitForNetworkSeconds=0", true, kConnecting, 0, false, false, nullptr, milliseconds(0),
         milliseconds(900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const lsctest::LscWorld world;
        auto mock = std::make_unique<NmMock>(c.withNetworkManager);
        ASSERT_EQ(mock->Error(), "");
        std::optional<Office> office;
        if (c.withNetworkManager) {
            office = InReach(*mock);
            mock->SetState(c.state);
        }
        if (c.freeze)
            mock->Freeze();
        const std::string found = world.WriteMarkerScript(world.Files(), "found.sh");
        const std::string away = world.WriteMarkerScript(world.Files(), "away.sh");
        world.WriteIni(
            std::string("[settings]\n")
            + (c.seconds >= 0 ? "WaitForNetworkSeconds=" + std::to_string(c.seconds) + "\n" : "")
            + "[away]\nHostName=wifi:Office\nDoIfFound=0\nExecute=" + away
            + "\n[found]\nHostName=wifi:Office\nDoIfFound=1\nExecute=" + found + "\n");

        Clock::time_point changed{};
        std::thread change;
        if (c.connectAfter2s)
            change = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::seconds(2));
                mock->Connect(office->device, office->accessPoint, "Office", "conn1");
                changed = Clock::now();
                mock->SetState(kConnectedGlobal);
            });
        const Clock::time_point start = Clock::now();
        const lsctest::RunResult run = world.Run({"/execute", "/debug"}, {{"DISPLAY", ""}});
        const milliseconds took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        if (change.joinable())
            change.join();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_GE(took, c.atLeast);
        EXPECT_LE(took, c.atMost);

        std::string waitLine;
        for (const std::string& text : world.ReadLogTexts()) {
            if (text.starts_with("Wait : "))
                waitLine = text;
        }
        if (c.waitLine == nullptr) {
            EXPECT_EQ(waitLine, "");
        } else {
            EXPECT_TRUE(waitLine.starts_with(c.waitLine)) << waitLine;
        }

        if (c.connectAfter2s) {
            EXPECT_TRUE(waitLine.ends_with(" (connected)")) << waitLine;
            // The scan ran once the network was up: the Wi-Fi profile found it, and the
            // profile for its absence did not fire.
            ASSERT_NE(world.WaitForMarker("found.sh"), "");
            const auto launched = std::chrono::file_clock::to_sys(
                std::filesystem::last_write_time(world.MarkerPath("found.sh")));
            EXPECT_LT(launched - changed, milliseconds(100) + milliseconds(200));
            EXPECT_FALSE(world.MarkerExists("away.sh"));
        }
        if (c.freeze) {
            EXPECT_FALSE(world.MarkerExists("found.sh"));
        }
    }
}

} // namespace
