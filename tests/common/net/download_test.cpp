#include "common/net/download.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using testsupport::HttpServer;

class Download : public testing::Test
{
protected:
    /// Names in the download folder, so a leftover temporary file shows.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A proxy named in the environment must not stand between the test and its own server.
    testsupport::ScopedEnv m_noProxy{"no_proxy", "127.0.0.1"};
    HttpServer m_server;
    testsupport::TempDir m_folder;
    const std::string m_target = m_folder / "file.bin";
};

TEST_F(Download, BodyArrivesByteExactOverAnOldTarget)
{
    const std::string big = HttpServer::GeneratedBody(3 * 1024 * 1024 + 17);
    m_server.Serve("/small", 200, "hello\r\n\0world"s);
    m_server.Serve("/empty", 200, "");
    m_server.Serve("/unsized", 200, "no length announced", false);
    m_server.ServeGenerated("/big", big.size());
    struct Case
    {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"/small", "hello\r\n\0world"s},
        {"/empty", ""},
        {"/unsized", "no length announced"},
        {"/big", big},
    };
    for (const Case& c : cases) {
        testsupport::WriteWholeFile(m_target, "old content");
        ASSERT_TRUE(net::DownloadToFile(m_server.Url(c.path), m_target)) << c.path;
        EXPECT_TRUE(testsupport::ReadWholeFile(m_target) == c.expected) << c.path;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file.bin"}) << c.path;
    }
}

TEST_F(Download, RedirectsAreFollowed)
{
    m_server.Serve("/final", 200, "arrived");
    m_server.Redirect("/first", m_server.Url("/second"), 301);
    m_server.Redirect("/second", "/final", 307);
    ASSERT_TRUE(net::DownloadToFile(m_server.Url("/first"), m_target));
    EXPECT_EQ(testsupport::ReadWholeFile(m_target), "arrived");
    EXPECT_EQ(m_server.RequestedPaths(), (std::vector<std::string>{"/first", "/second", "/final"}));
}

TEST_F(Download, FailureLeavesNoFileAndKeepsAnOldTarget)
{
    m_server.Serve("/missing", 404, "not here");
    m_server.Serve("/broken", 500, "server error");
    m_server.Redirect("/to-file", "file:///etc/hostname");
    m_server.Redirect("/to-ftp", "ftp://127.0.0.1/file.bin");
    m_server.Redirect("/loop", "/loop");
    struct Case
    {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"status 404", m_server.Url("/missing")},
        {"status 500", m_server.Url("/broken")},
        {"redirect to file://", m_server.Url("/to-file")},
        {"redirect to ftp://", m_server.Url("/to-ftp")},
        {"endless redirects", m_server.Url("/loop")},
        {"file:// address", "file:///etc/hostname"},
        {"ftp:// address", "ftp://127.0.0.1:" + std::to_string(m_server.Port()) + "/file.bin"},
        {"address without a scheme", "127.0.0.1:" + std::to_string(m_server.Port()) + "/missing"},
        {"garbage", "::not an address::"},
        {"nobody listening", "http://127.0.0.1:1/"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(m_target);
        EXPECT_FALSE(net::DownloadToFile(c.url, m_target)) << c.name;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{}) << c.name;

        testsupport::WriteWholeFile(m_target, "old content");
        EXPECT_FALSE(net::DownloadToFile(c.url, m_target)) << c.name;
        EXPECT_EQ(testsupport::ReadWholeFile(m_target), "old content") << c.name;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file.bin"}) << c.name;
    }
    // Neither refused redirect was fetched.
    for (const std::string& path : m_server.RequestedPaths())
        EXPECT_TRUE(path != "/etc/hostname" && path != "/file.bin") << path;
}

TEST_F(Download, TargetInAMissingFolderFails)
{
    m_server.Serve("/small", 200, "hello");
    EXPECT_FALSE(net::DownloadToFile(m_server.Url("/small"), m_folder / "no-folder/file.bin"));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

TEST_F(Download, ProgressReportsTheBytesAndTheAnnouncedSize)
{
    constexpr std::size_t kSize = 2 * 1024 * 1024;
    m_server.ServeGenerated("/big", kSize);
    m_server.Serve("/unsized", 200, "no length announced", false);
    struct Case
    {
        const char* path;
        std::int64_t received;
        std::int64_t total;
    };
    const Case cases[] = {
        {"/big", kSize, kSize},
        {"/unsized", 19, 0},
    };
    for (const Case& c : cases) {
        std::int64_t lastReceived = -1;
        std::int64_t lastTotal = -1;
        const auto progress = [&](std::int64_t received, std::int64_t total) {
            EXPECT_GE(received, lastReceived) << c.path;
            lastReceived = received;
            lastTotal = total;
            return true;
        };
        ASSERT_TRUE(net::DownloadToFile(m_server.Url(c.path), m_target, progress)) << c.path;
        EXPECT_EQ(lastReceived, c.received) << c.path;
        EXPECT_EQ(lastTotal, c.total) << c.path;
    }
}

TEST_F(Download, ProgressRunsWhileStalledAndCancelStopsAtOnce)
{
    m_server.Stall("/stall");
    int calls = 0;
    Clock::time_point cancelledAt;
    const Clock::time_point start = Clock::now();
    const auto progress = [&](std::int64_t, std::int64_t) {
        ++calls;
        if (Clock::now() - start < 600ms)
            return true;
        cancelledAt = Clock::now();
        return false;
    };
    EXPECT_FALSE(net::DownloadToFile(m_server.Url("/stall"), m_target, progress));
    EXPECT_LT(Clock::now() - cancelledAt, 500ms);
    // About every 50 ms though no byte came; a loose bound keeps a slow machine from failing.
    EXPECT_GE(calls, 5);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

TEST_F(Download, StalledTransferEndsAfterTheLowSpeedTime)
{
    m_server.Stall("/stall");
    net::DownloadOptions options;
    options.lowSpeedTimeSeconds = 1;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(net::DownloadToFile(m_server.Url("/stall"), m_target, {}, options));
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

} // namespace
