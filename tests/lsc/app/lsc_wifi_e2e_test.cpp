// lsc with Wi-Fi identifiers, run as a program against NetworkManager's interface on a private
// system bus: what a scan launches, what /explain shows, and that a start without a Wi-Fi
// profile never loads the D-Bus library.

#include "lsc_runner.h"
#include "tests/support/nm_mock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace {

using testsupport::NmMock;

// Each test starts from the same state: a private bus on which wlan0 is joined to "Office" through
// the access point ending in 01, and a fresh world for the INI file and the markers. A test writes
// its INI first, then starts the program through Run().
class LscWifi : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here, like the failed ASSERT below, also keeps the test body from running, so no
        // test meets a null or broken mock.
        if (const std::string missing = NmMock::Missing(); !missing.empty())
            GTEST_SKIP() << missing;
        m_mock = std::make_unique<NmMock>();
        ASSERT_EQ(m_mock->Error(), "");
        const std::string device = m_mock->AddWifiDevice("wlan0");
        const std::string ap = m_mock->AddAccessPoint(device, "ap1", "Office", "aa:bb:cc:dd:ee:01");
        m_mock->Connect(device, ap, "Office", "conn1");
    }

    lsctest::RunResult Run(const std::vector<std::string>& args,
                           std::map<std::string, std::string> env = {}) const
    {
        // emplace keeps a value that the test has passed itself; only a missing key gets the empty
        // default.
        env.emplace("DISPLAY", "");
        env.emplace("WAYLAND_DISPLAY", "");
        return m_world.Run(args, env);
    }

    // Held by pointer so that the mock is built only after Missing() has reported nothing.
    std::unique_ptr<NmMock> m_mock;
    lsctest::LscWorld m_world;
};

TEST_F(LscWifi, AScanLaunchesTheProfileOfTheConnectedNetworkOnly)
{
    const std::string home = m_world.WriteMarkerScript(m_world.Files(), "home.sh");
    const std::string office = m_world.WriteMarkerScript(m_world.Files(), "office.sh");
    // [home] must stay ahead of [office]: the marker of the later profile then shows that the scan
    // has already passed the earlier one.
    m_world.WriteIni("[settings]\nWaitForNetworkSeconds=0\n"
                     "[home]\nHostName=wifi:Home\nExecute="
                     + home + "\nDoIfFound=1\n[office]\nHostName=wifi:Office\nExecute=" + office
                     + "\nDoIfFound=1\n");
    const lsctest::RunResult scan = Run({"/execute"});
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_NE(m_world.WaitForMarker("office.sh"), "");
    // The profile before it would have been launched first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(m_world.MarkerExists("home.sh"));
}

TEST_F(LscWifi, ExplainShowsTheKindAndTheNetworksSeen)
{
    // Both profiles name the joined network, but [pinned] asks for the address ending in 02 while
    // the mock's access point ends in 01, so only its address fails to match.
    m_world.WriteIni("[office]\nHostName=wifi:Office\nDoIfFound=1\n"
                     "[pinned]\nHostName=wifi[aa:bb:cc:dd:ee:02]:Office\nDoIfFound=1\n");
    const lsctest::RunResult table = Run({"/explain"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const std::string seen = "wifi (seen: \"Office\" at aa:bb:cc:dd:ee:01)";
    // The search runs from the name through the result, so a "not found" in the same row cannot
    // satisfy it.
    EXPECT_NE(table.out.find("office   " + seen + "  found "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("pinned   " + seen + "  not found "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\n\nA log-on scan would not wait for the network now: network "
                             "connected.\n"),
              std::string::npos)
        << table.out;
    // 40 is the connecting state. The INI sets no WaitForNetworkSeconds, so the text shows the
    // default of 30 s.
    m_mock->SetState(40);
    EXPECT_NE(
        Run({"/explain"})
            .out.find(
                "\nA log-on scan would wait up to 30 s for the network now: network connecting.\n"),
        std::string::npos);

    // The state is still 40 here, yet the profile is found: the device has stayed joined to
    // "Office".
    const lsctest::RunResult json = Run({"/explain", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(
        json.out.find("{\"profile\":\"office\",\"kind\":\"wifi\",\"seen\":\"\\\"Office\\\" at "
                      "aa:bb:cc:dd:ee:01\",\"found\":true,"),
        std::string::npos)
        << json.out;
}

// The dynamic loader names every library it loads, the ones loaded at run time included.
TEST_F(LscWifi, OnlyAWifiProfileLoadsTheBusLibrary)
{
    const std::string program = m_world.WriteMarkerScript(m_world.Files(), "other.sh");
    // One profile each for a path, a host address and a gateway, none of them Wi-Fi.
    m_world.WriteIni(
        "[settings]\nWaitForNetworkSeconds=0\n[files]\nHostName=/\nDoIfFound=0\nExecute=" + program
        + "\n[host]\nHostName=127.0.0.1\nDoIfFound=0\nExecute=" + program
        + "\n[gateway]\nHostName=gateway:02:00:00:00:00:01\nExecute=" + program + "\n");
    // With LD_DEBUG=files the loader writes its trace to stderr, which is why the checks read err.
    const lsctest::RunResult without = Run({"/execute"}, {{"LD_DEBUG", "files"}});
    EXPECT_EQ(without.exitCode, 0) << without.err;
    // Proves that the trace was written; without it the two absence checks below would pass on
    // empty output.
    EXPECT_NE(without.err.find("libc.so"), std::string::npos) << without.err;
    EXPECT_EQ(without.err.find("libsystemd"), std::string::npos) << without.err;
    EXPECT_EQ(without.err.find("libdbus"), std::string::npos) << without.err;

    const std::string office = m_world.WriteMarkerScript(m_world.Files(), "office.sh");
    m_world.WriteIni("[settings]\nWaitForNetworkSeconds=0\n[office]\nHostName=wifi:Office\nExecute="
                     + office + "\n");
    const lsctest::RunResult with = Run({"/execute"}, {{"LD_DEBUG", "files"}});
    EXPECT_EQ(with.exitCode, 0) << with.err;
    // The counterpart of the absence check above: the same trace does show the library once a
    // Wi-Fi profile is scanned.
    EXPECT_NE(with.err.find("libsystemd.so.0"), std::string::npos) << with.err;
}

} // namespace
