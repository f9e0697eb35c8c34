// The gateway probe in networks of our own: two client namespaces, each joined to a router
// namespace by a veth pair. Both routers have 192.0.2.254, as two home networks would, but
// each its own hardware address.

#include "common/net/gateway.h"
#include "tests/support/netns.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ParseHardwareAddress, SeparatorsAndLetterCase)
{
    const net::HardwareAddress expected{0xaa, 0xbb, 0xcc, 0x0d, 0xee, 0xf0};
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"aa:bb:cc:0d:ee:f0", true},   {"AA-BB-CC-0D-EE-F0", true},
        {"aAbBcC0dEeF0", true},        {"aa:bb-cc:0d-ee:f0", true},
        {"aa:bb:cc:0d:ee", false},     {"aa:bb:cc:0d:ee:f0:11", false},
        {"aa::bb:cc:0d:ee:f0", false}, {"a:bb:cc:0d:ee:f0", false},
        {"aa:bb:cc:0d:ee:fg", false},  {"aa:bb:cc:0d:ee:f0:", false},
        {" aa:bb:cc:0d:ee:f0", false}, {"", false},
    };
    for (const Case& c : cases) {
        const std::optional<net::HardwareAddress> parsed = net::ParseHardwareAddress(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed && c.valid) {
            EXPECT_EQ(*parsed, expected) << c.text;
        }
    }
}

constexpr const char* kMacA = "02:00:5e:00:00:0a";
constexpr const char* kMacB = "02:00:5e:00:00:0b";

/// Client and router namespaces of the two networks, and a third namespace with no route.
class TwoNetworks : public testing::Test
{
protected:
    void SetUp() override
    {
        m_clientA = Build("gw-ca", "gw-ra", kMacA);
        m_clientB = Build("gw-cb", "gw-rb", kMacB);
        m_noRoute = m_namespaces.Add("gw-n");
        if (!m_namespaces.SkipReason().empty())
            GTEST_SKIP() << m_namespaces.SkipReason();
    }

    std::string Build(const std::string& clientTag, const std::string& routerTag, const char* mac)
    {
        const std::string client = m_namespaces.Add(clientTag);
        const std::string router = m_namespaces.Add(routerTag);
        if (client.empty() || router.empty())
            return {};
        const std::string c = "ip -n " + client + " ";
        const std::string r = "ip -n " + router + " ";
        m_namespaces.Check(
            Run("ip link add gc0 netns " + client + " type veth peer name gr0 netns " + router)
                && Run(r + "link set gr0 address " + mac)
                && Run(c + "addr add 192.0.2.1/24 dev gc0") && Run(c + "link set gc0 up")
                && Run(r + "addr add 192.0.2.254/24 dev gr0") && Run(r + "link set gr0 up")
                && Run(c + "route add default via 192.0.2.254"),
            "the test networks could not be built with ip");
        return client;
    }

    static bool Run(const std::string& command) { return testsupport::RunQuiet(command); }

    /// The probe's answer in `ns`, and how long it took.
    static std::pair<bool, Clock::duration> ProbeIn(const std::string& ns, const char* mac)
    {
        return testsupport::Namespaces::In(ns, [&] {
            const Clock::time_point start = Clock::now();
            const bool found = net::DefaultGatewayHas(*net::ParseHardwareAddress(mac));
            return std::pair(found, Clock::now() - start);
        });
    }

    testsupport::Namespaces m_namespaces;
    std::string m_clientA;
    std::string m_clientB;
    std::string m_noRoute;
};

TEST_F(TwoNetworks, TheGatewaysHardwareAddressTellsTheNetworksApart)
{
    struct Case
    {
        const char* name;
        std::string ns;
        const char* mac;
        bool found;
    };
    // The first question in each network finds no neighbour entry yet, so the echo must
    // make the kernel resolve the gateway within the probe's second.
    const Case cases[] = {
        {"network A, its gateway, no entry yet", m_clientA, kMacA, true},
        {"network A, the other gateway", m_clientA, kMacB, false},
        {"network B, the other gateway, no entry yet", m_clientB, kMacA, false},
        {"network B, its gateway", m_clientB, kMacB, true},
        {"no default route", m_noRoute, kMacA, false},
    };
    for (const Case& c : cases) {
        const auto [found, took] = ProbeIn(c.ns, c.mac);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_LE(took, 1300ms) << c.name;
    }
}

TEST_F(TwoNetworks, AnEntryLeftFromAnotherNetworkIsNotTrusted)
{
    // Network A's table still holds B's gateway, as after moving from B to A without the
    // link going down. The echo goes to that address and nobody answers, so it does not count.
    ASSERT_TRUE(Run("ip -n " + m_clientA + " neigh replace 192.0.2.254 lladdr " + kMacB
                    + " nud stale dev gc0"));
    const auto [found, took] = ProbeIn(m_clientA, kMacB);
    EXPECT_FALSE(found);
    EXPECT_LE(took, 1300ms);

    // A stale entry with the right address is confirmed by the echo's answer.
    ASSERT_TRUE(Run("ip -n " + m_clientB + " neigh replace 192.0.2.254 lladdr " + kMacB
                    + " nud stale dev gc0"));
    EXPECT_TRUE(ProbeIn(m_clientB, kMacB).first);
}

} // namespace
