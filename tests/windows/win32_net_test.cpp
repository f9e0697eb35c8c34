// Name resolution, the echo and the downloads on Windows, only ever towards 127.0.0.1.

#include "common/net/download.h"
#include "common/net/echo.h"
#include "common/net/resolve.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>

// icmpapi.h needs the types of the other two before it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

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
    // The reason to skip is found before the echo it tests: a system without the echo service.
    const HANDLE service = IcmpCreateFile();
    if (service == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "the system's ICMP echo service cannot be opened";
    IcmpCloseHandle(service);
    EXPECT_TRUE(net::EchoHost("127.0.0.1"));
    EXPECT_TRUE(net::EchoAddress(net::IPv4Address{127, 0, 0, 1}));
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
