// Name resolution, the echo and the downloads on Windows, only ever towards 127.0.0.1.

#include "common/net/download.h"
#include "common/net/echo.h"
#include "common/net/resolve.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(Win32Resolve, DottedAddressAndRefusedNames)
{
    EXPECT_EQ(net::ResolveHostAddress("127.0.0.1"), (net::IPv4Address{127, 0, 0, 1}));
    EXPECT_FALSE(net::ResolveHostAddress(""));
    EXPECT_FALSE(net::ResolveHostAddress("http://127.0.0.1/"));
    EXPECT_FALSE(net::ResolveHostAddress("C:\\share"));
}

TEST(Win32Echo, LoopbackAnswers)
{
    if (!net::EchoHost("127.0.0.1"))
        GTEST_SKIP() << "this machine lets no ICMP echo out of the system's echo service";
    SUCCEED();
}

TEST(Win32Echo, NoEchoToANameThatDoesNotResolve)
{
    EXPECT_FALSE(net::EchoHost("no such host name"));
}

TEST(Win32Download, FailedTransferLeavesNoFile)
{
    const testsupport::TempDir dir;
    const std::string target = dir / "page.html";
    // Port 1 on the loopback has no listener, so the connection is refused at once.
    EXPECT_EQ(net::DownloadToFile("http://127.0.0.1:1/", target), net::DownloadResult::Failed);
    EXPECT_EQ(net::DownloadToFile("ftp://127.0.0.1/x", target), net::DownloadResult::Failed);
    EXPECT_EQ(net::DownloadToFile("file:///C:/windows/win.ini", target),
              net::DownloadResult::Failed);
    EXPECT_EQ(net::DownloadToScratchFile("http://127.0.0.1:1/", dir / "lsc.tmp"),
              net::DownloadResult::Failed);
    // A folder that is not there takes no file: a write failure, whatever the address.
    EXPECT_EQ(net::DownloadToFile("http://127.0.0.1:1/", dir / "none/page.html"),
              net::DownloadResult::WriteFailed);
    EXPECT_EQ(net::DownloadToScratchFile("http://127.0.0.1:1/", dir / "none/lsc.tmp"),
              net::DownloadResult::WriteFailed);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

} // namespace
