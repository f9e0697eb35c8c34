// The gateway probe in networks of our own: client namespaces, each joined to a router
// namespace by a veth pair. Every router has 192.0.2.254, as home networks would, with one of
// two hardware addresses. Each case runs as root and as nobody, with and without ICMP
// datagram sockets for users, and must give the same answer within the same bound.

#include "common/net/gateway.h"
#include "common/net/posix/echo_methods.h"
#include "tests/support/as_nobody.h"
#include "tests/support/netns.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
/// An address on the client's link that no machine has, so a gateway there never answers.
constexpr const char* kSilent = "192.0.2.77";
constexpr const char* kRouter = "192.0.2.254";

struct Outcome
{
    bool found = false;
    Clock::duration took{};
};

/// Client and router namespaces of two networks, a client with two default routes (the first
/// via kSilent), a client whose only gateway is silent, and a namespace with no route. Each
/// client lets its runner open ICMP datagram sockets or not, as the parameter says.
class TwoNetworks : public testing::TestWithParam<testsupport::Runner>
{
protected:
    void SetUp() override
    {
        m_clientA = Build("gw-ca", "gw-ra", kMacA, {kRouter});
        m_clientB = Build("gw-cb", "gw-rb", kMacB, {kRouter});
        m_twoGateways = Build("gw-c2", "gw-r2", kMacA, {kSilent, kRouter});
        m_silent = Build("gw-cs", "gw-rs", kMacA, {kSilent});
        m_noRoute = m_namespaces.Add("gw-n");
        for (const std::string& client : {m_clientA, m_clientB, m_twoGateways, m_silent, m_noRoute})
            m_namespaces.Check(client.empty() || testsupport::SetPingGroupRange(client, GetParam()),
                               "ping_group_range could not be set");
        if (!m_namespaces.SkipReason().empty())
            GTEST_SKIP() << m_namespaces.SkipReason();
    }

    std::string Build(const std::string& clientTag, const std::string& routerTag, const char* mac,
                      const std::vector<const char*>& gateways)
    {
        const std::string client = m_namespaces.Add(clientTag);
        const std::string router = m_namespaces.Add(routerTag);
        if (client.empty() || router.empty())
            return {};
        const std::string c = "ip -n " + client + " ";
        const std::string r = "ip -n " + router + " ";
        bool built =
            Run("ip link add gc0 netns " + client + " type veth peer name gr0 netns " + router)
            && Run(r + "link set gr0 address " + mac) && Run(c + "addr add 192.0.2.1/24 dev gc0")
            && Run(c + "link set gc0 up") && Run(r + "addr add 192.0.2.254/24 dev gr0")
            && Run(r + "link set gr0 up");
        // The kernel lists default routes by their metric, so the first given comes first.
        for (std::size_t i = 0; i < gateways.size(); ++i)
            built = built
                    && Run(c + "route add default via " + gateways[i] + " metric "
                           + std::to_string(100 + i));
        m_namespaces.Check(built, "the test networks could not be built with ip");
        return client;
    }

    static bool Run(const std::string& command) { return testsupport::RunQuiet(command); }

    /// The probe's answer in `ns` as the test's runner, and how long it took.
    static Outcome ProbeIn(const std::string& ns, const char* mac,
                           std::chrono::milliseconds budget = net::kGatewayProbeTime)
    {
        return testsupport::RunIn(ns, GetParam(), [&] {
            const Clock::time_point start = Clock::now();
            const bool found = net::DefaultGatewayHas(*net::ParseHardwareAddress(mac), budget);
            return Outcome{found, Clock::now() - start};
        });
    }

    testsupport::Namespaces m_namespaces;
    std::string m_clientA;
    std::string m_clientB;
    std::string m_twoGateways;
    std::string m_silent;
    std::string m_noRoute;
};

// Without this the other tests could pass on root's way alone.
TEST_P(TwoNetworks, EachRunnerSendsItsEchoItsOwnWay)
{
    struct Ways
    {
        bool datagram = false;
        bool raw = false;
    };
    const net::IpAddress router = net::IPv4Address{192, 0, 2, 254};
    const Ways ways = testsupport::RunIn(m_clientA, GetParam(), [&] {
        return Ways{net::echo_methods::EchoByDatagramSocket(router, 100ms).has_value(),
                    net::echo_methods::EchoByRawSocket(router, 100ms).has_value()};
    });
    EXPECT_EQ(ways.datagram, GetParam() == testsupport::Runner::NobodyWithDatagramSockets);
    EXPECT_EQ(ways.raw, GetParam() == testsupport::Runner::Root);
}

TEST_P(TwoNetworks, TheGatewaysHardwareAddressTellsTheNetworksApart)
{
    struct Case
    {
        const char* name;
        std::string ns;
        const char* mac;
        bool found;
        std::chrono::milliseconds budget;
    };
    // The first question in each network finds no neighbour entry yet, so the echo must
    // make the kernel resolve the gateway within the probe's budget. A silent gateway shares
    // the budget with the next and takes the whole of it when it is the only one.
    const Case cases[] = {
        {"network A, its gateway, no entry yet", m_clientA, kMacA, true, 1000ms},
        {"network A, the other gateway", m_clientA, kMacB, false, 1000ms},
        {"network B, the other gateway, no entry yet", m_clientB, kMacA, false, 1000ms},
        {"network B, its gateway", m_clientB, kMacB, true, 1000ms},
        {"a silent gateway, then ours", m_twoGateways, kMacA, true, 1000ms},
        {"a silent gateway alone", m_silent, kMacA, false, 1000ms},
        {"a silent gateway alone, short budget", m_silent, kMacA, false, 300ms},
        {"no default route", m_noRoute, kMacA, false, 1000ms},
    };
    for (const Case& c : cases) {
        const Outcome outcome = ProbeIn(c.ns, c.mac, c.budget);
        EXPECT_EQ(outcome.found, c.found) << c.name;
        EXPECT_LE(outcome.took, c.budget + c.budget / 10) << c.name;
    }
}

TEST_P(TwoNetworks, TwoGatewaysShareAShortBudget)
{
    // Each gateway gets about a sixth of a second, far less than the whole second that many
    // versions of the system ping take as their shortest wait.
    const Outcome outcome = ProbeIn(m_twoGateways, kMacA, 400ms);
    EXPECT_TRUE(outcome.found);
    EXPECT_LE(outcome.took, 440ms);
}

TEST_P(TwoNetworks, AnEntryLeftFromAnotherNetworkIsNotTrusted)
{
    // Network A's table still holds B's gateway, as after moving from B to A without the
    // link going down. The echo goes to that address and nobody answers, so it does not count.
    ASSERT_TRUE(Run("ip -n " + m_clientA + " neigh replace 192.0.2.254 lladdr " + kMacB
                    + " nud stale dev gc0"));
    const Outcome outcome = ProbeIn(m_clientA, kMacB);
    EXPECT_FALSE(outcome.found);
    EXPECT_LE(outcome.took, 1100ms);

    // A stale entry with the right address is confirmed by the echo's answer.
    ASSERT_TRUE(Run("ip -n " + m_clientB + " neigh replace 192.0.2.254 lladdr " + kMacB
                    + " nud stale dev gc0"));
    EXPECT_TRUE(ProbeIn(m_clientB, kMacB).found);
}

INSTANTIATE_TEST_SUITE_P(Runners, TwoNetworks,
                         testing::Values(testsupport::Runner::Root,
                                         testsupport::Runner::NobodyWithDatagramSockets,
                                         testsupport::Runner::NobodyWithoutDatagramSockets),
                         [](const testing::TestParamInfo<testsupport::Runner>& param) {
                             return testsupport::NameOf(param.param);
                         });

} // namespace
