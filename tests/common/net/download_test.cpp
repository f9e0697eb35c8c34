/*
 * Runs downloads against a small HTTP server inside the test and checks both the DownloadResult
 * and what is left on disk. The tests share a fixture with that server and a temporary folder;
 * they set up the server's answers, call net::DownloadToFile, then look at the target and at the
 * names beside it. The rule behind most of them is that the target is replaced only by a complete
 * download, while a failure keeps the old file and leaves no temporary one. Time limits are
 * checked with loose bounds, so slow machines still pass.
 */
#include "common/net/download.h"
#include "tests/support/http_server.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_world.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using net::DownloadResult;
using testsupport::HttpServer;

// Server and folder are made anew for each test, so paths served and requests recorded do not
// carry over.
class Download : public testing::Test
{
protected:
    /// Names in the download folder, so a leftover temporary file shows.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives names in no fixed order, so they are sorted before being
        // compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A proxy named in the environment must not stand between the test and its own server.
    testsupport::ScopedEnv m_noProxy{"no_proxy", "127.0.0.1"};
    HttpServer m_server;
    testsupport::TempDir m_folder;
    // Has to stay below m_folder: members are initialised in the order of declaration, and this
    // one is built from the folder's path.
    const std::string m_target = m_folder / "file.bin";
};

TEST_F(Download, BodyArrivesByteExactOverAnOldTarget)
{
    // The 17 extra bytes make 3145745, which is no multiple of a usual buffer size, so a lost last
    // piece would show.
    const std::string big = HttpServer::GeneratedBody(3 * 1024 * 1024 + 17);
    // The body holds a CR LF and a NUL, which a text mode write or a C string would damage; the s
    // suffix keeps the part after the NUL.
    m_server.Serve("/small", 200, "hello\r\n\0world"s);
    m_server.Serve("/empty", 200, "");
    // The false makes the server leave out the length, so the end of the body is known only from
    // the end of the transfer.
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
        // Longer than the empty body, so writing over the old file without shortening it would
        // leave old bytes behind.
        testsupport::WriteWholeFile(m_target, "old content");
        ASSERT_EQ(net::DownloadToFile(m_server.Url(c.path), m_target), DownloadResult::Saved)
            << c.path;
        // Comparing inside EXPECT_TRUE keeps a failure message to the path instead of printing
        // three megabytes of body.
        EXPECT_TRUE(testsupport::ReadWholeFile(m_target) == c.expected) << c.path;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file.bin"}) << c.path;
    }
}

TEST_F(Download, RedirectsAreFollowed)
{
    m_server.Serve("/final", 200, "arrived");
    // The first hop gives a full address and the second only a path, so both forms of redirect are
    // covered.
    m_server.Redirect("/first", m_server.Url("/second"), 301);
    m_server.Redirect("/second", "/final", 307);
    ASSERT_EQ(net::DownloadToFile(m_server.Url("/first"), m_target), DownloadResult::Saved);
    EXPECT_EQ(testsupport::ReadWholeFile(m_target), "arrived");
    // Shows that both hops went through the server in order, with no request repeated.
    EXPECT_EQ(m_server.RequestedPaths(), (std::vector<std::string>{"/first", "/second", "/final"}));
}

TEST_F(Download, FailureLeavesNoFileAndKeepsAnOldTarget)
{
    m_server.Serve("/missing", 404, "not here");
    m_server.Serve("/broken", 500, "server error");
    // An HTTP server may redirect anywhere, so other schemes have to be refused after a redirect
    // as well as in the address first given.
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
        // The first round has no target, to show that a failed download creates none; the second
        // has an old one, to show that it is kept.
        std::filesystem::remove(m_target);
        EXPECT_EQ(net::DownloadToFile(c.url, m_target), DownloadResult::Failed) << c.name;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{}) << c.name;

        testsupport::WriteWholeFile(m_target, "old content");
        // Each address is fetched a second time, so the server may see two requests per case.
        EXPECT_EQ(net::DownloadToFile(c.url, m_target), DownloadResult::Failed) << c.name;
        EXPECT_EQ(testsupport::ReadWholeFile(m_target), "old content") << c.name;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file.bin"}) << c.name;
    }
    // Neither refused redirect was fetched.
    for (const std::string& path : m_server.RequestedPaths())
        EXPECT_TRUE(path != "/etc/hostname" && path != "/file.bin") << path;
}

TEST_F(Download, TargetInAMissingFolderIsAWriteFailure)
{
    m_server.Serve("/small", 200, "hello");
    // The server would answer 200 here, so the result has to tell a fault on the local side from a
    // failed connection.
    EXPECT_EQ(net::DownloadToFile(m_server.Url("/small"), m_folder / "no-folder/file.bin"),
              DownloadResult::WriteFailed);
    EXPECT_EQ(net::DownloadToScratchFile(m_server.Url("/small"), m_folder / "no-folder/lsc.tmp"),
              DownloadResult::WriteFailed);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

// The server answers every time: only the disk fails, so the result must not read as a
// failed connection. A small body fails only when the stream's buffer is written at the
// close, a large one while it arrives.
TEST_F(Download, AFullOrReadOnlyDiskIsAWriteFailureAndKeepsTheOldTarget)
{
    const std::string disk = m_folder / "disk";
    // 64 KiB is far less than the 300 KiB body, and small enough to be filled quickly.
    const testsupport::SmallTmpfs tmpfs(disk, "size=64k");
    // Mounting needs rights that an ordinary test run may lack, so the test is skipped and not
    // failed.
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    m_server.Serve("/small", 200, "hello");
    m_server.ServeGenerated("/large", 300 * 1024);
    const std::string target = disk + "/file.bin";
    // Has to come before Fill, as there is no room for the old target afterwards.
    testsupport::WriteWholeFile(target, "old content");
    tmpfs.Fill();
    // Both download functions are tried for each state of the disk. The final list allows only the
    // old target and the file that takes up the space, so a partly written temporary or scratch
    // file fails the check.
    const auto expectWriteFailed = [&](const char* when, const char* path) {
        EXPECT_EQ(net::DownloadToFile(m_server.Url(path), target), DownloadResult::WriteFailed)
            << when << " " << path;
        EXPECT_EQ(net::DownloadToScratchFile(m_server.Url(path), disk + "/lsc.tmp"),
                  DownloadResult::WriteFailed)
            << when << " " << path;
        EXPECT_EQ(testsupport::ReadWholeFile(target), "old content") << when << " " << path;
        EXPECT_EQ(testsupport::SortedEntries(disk),
                  (std::vector<std::string>{"file.bin", "filler"}))
            << when << " " << path;
    };
    expectWriteFailed("full", "/small");
    expectWriteFailed("full", "/large");
    // Remounting keeps the files, so the same old content and the same two names are expected
    // again.
    ASSERT_TRUE(tmpfs.MakeReadOnly());
    expectWriteFailed("read-only", "/small");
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
    // "no length announced" is 19 bytes long, and a total of 0 stands for a size the server did
    // not give.
    const Case cases[] = {
        {"/big", kSize, kSize},
        {"/unsized", 19, 0},
    };
    for (const Case& c : cases) {
        // Starts below zero, so a first report of 0 bytes passes the check for order, and a
        // callback that was not called at all shows as -1.
        std::int64_t lastReceived = -1;
        std::int64_t lastTotal = -1;
        const auto progress = [&](std::int64_t received, std::int64_t total) {
            // The count may repeat between calls but must not go back.
            EXPECT_GE(received, lastReceived) << c.path;
            lastReceived = received;
            lastTotal = total;
            return true;
        };
        ASSERT_EQ(net::DownloadToFile(m_server.Url(c.path), m_target, progress),
                  DownloadResult::Saved)
            << c.path;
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
        // Keeps the transfer going for 600 ms and then cancels. At one call per 50 ms that makes
        // about 12 calls, against the 5 required below.
        if (Clock::now() - start < 600ms)
            return true;
        cancelledAt = Clock::now();
        return false;
    };
    EXPECT_EQ(net::DownloadToFile(m_server.Url("/stall"), m_target, progress),
              DownloadResult::Failed);
    // Measured from the moment of cancelling, so the 600 ms of waiting do not count.
    EXPECT_LT(Clock::now() - cancelledAt, 500ms);
    // About every 50 ms though no byte came; a loose bound keeps a slow machine from failing.
    EXPECT_GE(calls, 5);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

TEST_F(Download, StalledTransferEndsAfterTheLowSpeedTime)
{
    m_server.Stall("/stall");
    net::DownloadLimits limits;
    // Shortened to one second so that the test ends soon; the upper bound of 10 s leaves room for
    // a slow machine.
    limits.stallTime = 1s;
    const Clock::time_point start = Clock::now();
    // The empty braces pass no progress callback, so only the stall limit can end this transfer.
    EXPECT_EQ(net::DownloadToFile(m_server.Url("/stall"), m_target, {}, limits),
              DownloadResult::Failed);
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

TEST_F(Download, BodyBeyondTheByteCapIsCutAndKeepsNothing)
{
    constexpr std::int64_t kCap = 64 * 1024;
    // The three sizes around the cap are 65535, 65536 and 65537 bytes: exactly the cap is still
    // saved, and one byte more is cut.
    m_server.ServeGenerated("/below", kCap - 1);
    m_server.ServeGenerated("/exact", kCap);
    m_server.ServeGenerated("/above", kCap + 1);
    // Without an announced length the excess can be noticed only by counting the bytes as they
    // arrive.
    m_server.Serve("/unsized-above", 200, HttpServer::GeneratedBody(kCap + 1), false);
    m_server.ServeEndless("/endless");
    struct Case
    {
        const char* path;
        DownloadResult result;
    };
    const Case cases[] = {
        {"/below", DownloadResult::Saved},
        {"/exact", DownloadResult::Saved},
        {"/above", DownloadResult::CutAtMaxBytes},
        {"/unsized-above", DownloadResult::CutAtMaxBytes},
        {"/endless", DownloadResult::CutAtMaxBytes},
    };
    net::DownloadLimits limits;
    limits.maxBytes = kCap;
    for (const Case& c : cases) {
        testsupport::WriteWholeFile(m_target, "old content");
        std::int64_t mostReceived = 0;
        const auto progress = [&](std::int64_t received, std::int64_t) {
            mostReceived = std::max(mostReceived, received);
            return true;
        };
        EXPECT_EQ(net::DownloadToFile(m_server.Url(c.path), m_target, progress, limits), c.result)
            << c.path;
        const bool saved = c.result == DownloadResult::Saved;
        // "old content" has 11 bytes and the saved bodies have 65535 or 65536, so a size of 11
        // means that the old file was kept.
        EXPECT_EQ(testsupport::ReadWholeFile(m_target).size() == 11, !saved) << c.path;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file.bin"}) << c.path;
        // libcurl may have taken one more piece off the wire, never the endless rest.
        EXPECT_LE(mostReceived, kCap + 1024 * 1024) << c.path;
    }
}

TEST_F(Download, TotalTimeEndsATrickleAndASilentServer)
{
    // One byte every 100 ms never falls below the stall limit of 1 byte/s.
    m_server.Trickle("/trickle", 100ms);
    m_server.Stall("/stall");
    net::DownloadLimits limits;
    // Set below the time either path would need to end by itself: the stalled one sends nothing,
    // and the trickle moves about 10 bytes a second.
    limits.totalTime = 2s;
    for (const char* path : {"/trickle", "/stall"}) {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(net::DownloadToFile(m_server.Url(path), m_target, {}, limits),
                  DownloadResult::Failed)
            << path;
        const Clock::duration took = Clock::now() - start;
        // The lower bound proves that the total time ended the transfer and not some earlier
        // error; it is 100 ms short of the limit to allow for timer rounding.
        EXPECT_GE(took, 1900ms) << path;
        EXPECT_LT(took, 10s) << path;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{}) << path;
    }
}

} // namespace
