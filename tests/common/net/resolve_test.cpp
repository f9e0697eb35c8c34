#include "common/net/resolve.h"

#include <gtest/gtest.h>

namespace {

struct ResolveCase
{
    const char* name;
    std::string input;
    std::optional<net::IPv4Address> expected;
};

TEST(ResolveHostAddress, NamesAndDottedAddresses)
{
    const ResolveCase cases[] = {
        {"loopback address", "127.0.0.1", net::IPv4Address{127, 0, 0, 1}},
        {"remote address, no lookup needed", "192.0.2.33", net::IPv4Address{192, 0, 2, 33}},
        {"unresolvable name", "no-such-host.invalid", std::nullopt},
        {"empty name", "", std::nullopt},
        {"name cut by a NUL", std::string("127.0.0.1\0.invalid", 18), std::nullopt},
        // Never asked of the name service, which would see the address's path and query.
        {"web address", "http://127.0.0.1/page?key=secret", std::nullopt},
        {"address with a port", "127.0.0.1:80", std::nullopt},
        {"path", "127.0.0.1/page", std::nullopt},
        {"blank inside", "127.0.0.1 x", std::nullopt},
    };
    for (const ResolveCase& c : cases)
        EXPECT_EQ(net::ResolveHostAddress(c.input), c.expected) << c.name;
}

TEST(ResolveHostAddress, LocalhostIsLoopback)
{
    const std::optional<net::IPv4Address> address = net::ResolveHostAddress("localhost");
    ASSERT_TRUE(address);
    EXPECT_EQ((*address)[0], 127);
}

} // namespace
