// The probes and the downloads on Windows. The web cases need an HTTP server on 127.0.0.1,
// which scripts/test-windows.sh starts beside Wine and names in LANSCOUT_TEST_HTTP
// ("127.0.0.1:port"); it serves "small.txt" (5 bytes), "big.bin" (2 MiB) and "trickle" (one
// byte a second).

#include "common/net/download.h"
#include "common/platform/user.h"
#include "common/platform/wifi.h"
#include "lsc/core/probe_identifier.h"
#include "lsc/core/probes.h"
#include "tests/support/temp_world.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

std::string ServerBase()
{
    const char* server = std::getenv("LANSCOUT_TEST_HTTP");
    return server && *server ? std::string("http://") + server : std::string();
}

TEST(Win32Probes, LocalIdentifiers)
{
    const testsupport::TempWorld world;
    std::filesystem::create_directory(world.Root() / "share");
    testsupport::WriteWholeFile(world.Root() / "share/marker.dat", "x");
    const std::string root = world.Root().Path().string();
    const auto user = platform::GetUserName();
    ASSERT_TRUE(user);
    const struct
    {
        std::string identifier;
        bool found;
    } cases[] = {
        {*user, true},
        {root + "\\share", true},
        {root + "\\share\\marker.dat", true},
        {root + "\\share\\*.dat", true},
        {root + "\\share\\*.doc", false},
        {root + "\\nothing", false},
        {"no such host name", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lsc::ProbeIdentifier(c.identifier), c.found) << c.identifier;
}

TEST(Win32Probes, WebAddressOnTheLoopback)
{
    const std::string base = ServerBase();
    if (base.empty())
        GTEST_SKIP() << "LANSCOUT_TEST_HTTP names no HTTP server on 127.0.0.1";
    const testsupport::TempWorld world;
    EXPECT_TRUE(lsc::ProbeUrl(base + "/small.txt"));
    EXPECT_FALSE(lsc::ProbeUrl(base + "/missing.txt"));
    // An answer past the cap proves the address reachable all the same.
    EXPECT_TRUE(lsc::ProbeUrl(base + "/big.bin"));
    // The scratch file is gone once the probe ends.
    EXPECT_TRUE(std::filesystem::is_empty(world.Tmp()));
}

TEST(Win32Download, SavedCutAndFailedTransfers)
{
    const std::string base = ServerBase();
    if (base.empty())
        GTEST_SKIP() << "LANSCOUT_TEST_HTTP names no HTTP server on 127.0.0.1";
    const testsupport::TempDir dir;
    const std::string target = dir / "got.txt";
    std::int64_t lastReceived = -1;
    const auto progress = [&](std::int64_t received, std::int64_t) {
        lastReceived = received;
        return true;
    };
    EXPECT_EQ(net::DownloadToFile(base + "/small.txt", target, progress),
              net::DownloadResult::Saved);
    EXPECT_EQ(testsupport::ReadWholeFile(target), "hello");
    EXPECT_GE(lastReceived, 0);

    // A failed, cut or cancelled transfer keeps the old target whole and leaves nothing else.
    net::DownloadLimits capped;
    capped.maxBytes = 1024;
    EXPECT_EQ(net::DownloadToFile(base + "/big.bin", target, {}, capped),
              net::DownloadResult::CutAtMaxBytes);
    EXPECT_EQ(net::DownloadToFile(base + "/missing.txt", target), net::DownloadResult::Failed);
    EXPECT_EQ(net::DownloadToFile(base + "/big.bin", target,
                                  [](std::int64_t, std::int64_t) { return false; }),
              net::DownloadResult::Failed);
    EXPECT_EQ(testsupport::ReadWholeFile(target), "hello");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    net::DownloadLimits exact;
    exact.maxBytes = 5;
    EXPECT_EQ(net::DownloadToFile(base + "/small.txt", dir / "exact.txt", {}, exact),
              net::DownloadResult::Saved);
}

TEST(Win32Download, TricklingServerIsCutAtTheTotalTime)
{
    const std::string base = ServerBase();
    if (base.empty())
        GTEST_SKIP() << "LANSCOUT_TEST_HTTP names no HTTP server on 127.0.0.1";
    const testsupport::TempDir dir;
    net::DownloadLimits limits;
    limits.totalTime = std::chrono::seconds(2);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(net::DownloadToFile(base + "/trickle", dir / "slow.txt", {}, limits),
              net::DownloadResult::Failed);
    // Two seconds of the limit, and as much again for a slow machine; the server would take 100.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Wine's WLAN service has no interface, like a computer without Wi-Fi: no network, at once,
// and the Wi-Fi probe finds nothing.
TEST(Win32Probes, WifiWithoutAnInterfaceIsNotFoundAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    const platform::WifiReading reading = platform::ReadWifiConnections();
    EXPECT_TRUE(reading.networks.empty()) << reading.networks.front().ssid;
    EXPECT_FALSE(lsc::ProbeIdentifier("wifi:Office"));
    EXPECT_FALSE(lsc::ProbeIdentifier("wifi[aa:bb:cc:dd:ee:ff]:Office"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

} // namespace
