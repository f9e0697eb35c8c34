/*
 * Checks which host texts become an address and which are refused with an empty result.
 * ResolveHostAddress yields IPv4 only, while ResolveEchoTarget also takes IPv6 literals, with an
 * interface where the platform names them. The localhost cases rely on the machine mapping that
 * name to IPv4 loopback.
 */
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
    // The NUL case passes its length, 9 + 1 + 8 = 18, because a string made from the bare literal
    // would end at the NUL and be the valid address 127.0.0.1.
    const ResolveCase cases[] = {
        {"loopback address", "127.0.0.1", net::IPv4Address{127, 0, 0, 1}},
        {"remote address, no lookup needed", "192.0.2.33", net::IPv4Address{192, 0, 2, 33}},
        // Names under "invalid" are answered without asking the name service.
        {"unresolvable name", "no-such-host.invalid", std::nullopt},
        {"reserved domain in capitals, root dot", "NO-SUCH-HOST.Invalid.", std::nullopt},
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

TEST(ResolveEchoTarget, IPv6LiteralsAsWrittenAndIPv4FirstForNames)
{
    const net::IPv6Address loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    struct Case
    {
        const char* name;
        std::string input;
        // Kept as text so that the interface suffix is compared as well.
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"IPv6 loopback", "::1", "::1"},
#ifndef _WIN32
        // Windows names interfaces only by number.
        {"IPv6 with the interface", "fe80::1%lo", "fe80::1%lo"},
        {"IPv6 with an interface that does not exist", "fe80::1%nosuch0", std::nullopt},
#endif
        {"IPv6 with an empty interface", "fe80::1%", std::nullopt},
        {"IPv6 in brackets is no host", "[::1]", std::nullopt},
        {"IPv4 stays IPv4", "127.0.0.1", "127.0.0.1"},
        {"a name with IPv4 gets IPv4", "localhost", "127.0.0.1"},
        {"a web address", "http://[::1]:80/", std::nullopt},
        {"not an address", "::g", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<net::IpAddress> address = net::ResolveEchoTarget(c.input);
        // Wrapping the text in an optional lets a refused input compare equal to an expected
        // nullopt, without reading an absent address.
        EXPECT_EQ(address ? std::optional(address->ToString()) : std::nullopt, c.expected)
            << c.name;
    }
    EXPECT_TRUE(net::ResolveEchoTarget("::1")->SameHost(net::IpAddress(loopback)));
#ifndef _WIN32
    // Built without an interface, yet it must count as the same host as fe80::1%lo: SameHost
    // leaves the scope out, unlike the text comparison above.
    const net::IPv6Address linkLocal{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(net::ResolveEchoTarget("fe80::1%lo")->SameHost(net::IpAddress(linkLocal)));
#endif
}

} // namespace
