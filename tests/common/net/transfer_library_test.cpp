// The transfer library is loaded at the first transfer, not at start-up, and a missing one is
// told by name.

#include "common/net/curl/transfer_library.h"
#include "common/net/download.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

bool TransferLibraryIsMapped()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/libcurl") != std::string::npos)
            return true;
    }
    return false;
}

// Each test runs in a process of its own, so nothing has loaded the library before.
TEST(TransferLibrary, IsLoadedByTheFirstTransferOnly)
{
    EXPECT_FALSE(TransferLibraryIsMapped()) << "mapped before any transfer";
    testsupport::HttpServer server;
    server.Serve("/a.txt", 200, "body");
    const testsupport::TempDir dir;
    EXPECT_EQ(net::DownloadToFile(server.Url("/a.txt"), dir / "a.txt"), net::DownloadResult::Saved);
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "a.txt"), "body");
    EXPECT_TRUE(TransferLibraryIsMapped());
    EXPECT_EQ(net::LoadTransferLibrary(), "");
}

TEST(TransferLibrary, AMissingLibraryIsToldByName)
{
    const std::string error = net::ProbeTransferLibrary("libcurl-missing.so.9");
    EXPECT_EQ(error.rfind("cannot load libcurl-missing.so.9: ", 0), 0u) << error;
    EXPECT_EQ(net::ProbeTransferLibrary(net::kTransferLibraryName), "");
}

} // namespace
