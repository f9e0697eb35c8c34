// The echo methods in a small network of our own: a client namespace joined by a veth pair to
// a router namespace. Nothing leaves the namespaces, which the test makes and removes.
//
//   client 192.0.2.1/24  ---- 192.0.2.254/24  router
//          2001:db8::1/64      2001:db8::fe/64  198.51.100.0/24, 2001:db8:1::/64: prohibited
//                                                 (answer an ICMP error)
//                                               203.0.113.0/24, 2001:db8:2::/64: blackhole
//                                                 (drop in silence)

#include "common/net/posix/echo_methods.h"
#include "tests/support/as_nobody.h"
#include "tests/support/netns.h"

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// The two namespaces, made in the constructor and removed with the object.
class TestNetwork
{
public:
    TestNetwork()
    {
        m_client = m_namespaces.Add("echo-c");
        m_router = m_namespaces.Add("echo-r");
        if (m_client.empty() || m_router.empty())
            return;
        const std::string c = "ip -n " + m_client + " ";
        const std::string r = "ip -n " + m_router + " ";
        const std::string inClient = "ip netns exec " + m_client + " sysctl -qw ";
        const std::string inRouter = "ip netns exec " + m_router + " sysctl -qw ";
        const bool built =
            Run("ip link add ec0 netns " + m_client + " type veth peer name er0 netns " + m_router)
            && Run(c + "addr add 192.0.2.1/24 dev ec0") && Run(c + "link set ec0 up")
            && Run(r + "addr add 192.0.2.254/24 dev er0")
            && Run(r + "link set er0 up")
            // The same network over IPv6, without the wait for duplicate address detection.
            && Run(c + "addr add 2001:db8::1/64 dev ec0 nodad")
            && Run(r + "addr add 2001:db8::fe/64 dev er0 nodad")
            && Run(c + "route add default via 192.0.2.254")
            && Run(c + "-6 route add default via 2001:db8::fe")
            && Run(inRouter + "net.ipv4.ip_forward=1")
            && Run(inRouter + "net.ipv6.conf.all.forwarding=1")
            && Run(r + "route add prohibit 198.51.100.0/24")
            && Run(r + "route add blackhole 203.0.113.0/24")
            && Run(r + "-6 route add prohibit 2001:db8:1::/64")
            && Run(r + "-6 route add blackhole 2001:db8:2::/64")
            // Anyone in the client may open an ICMP datagram socket, as desktops allow.
            && Run(inClient + "net.ipv4.ping_group_range='0 2147483647'")
            // A neighbour that does not answer fails after about 0.2 s instead of 3 s, so the
            // error the kernel makes for it comes within an echo's wait.
            && Run(inClient + "net.ipv4.neigh.ec0.retrans_time_ms=100")
            && Run(inClient + "net.ipv4.neigh.ec0.mcast_solicit=2")
            && Run(inClient + "net.ipv6.neigh.ec0.retrans_time_ms=100")
            && Run(inClient + "net.ipv6.neigh.ec0.mcast_solicit=2");
        m_namespaces.Check(built
                               && testsupport::Namespaces::WaitForAnswer(m_client, "2001:db8::fe"),
                           "the test network could not be built with ip");
    }

    const std::string& SkipReason() const { return m_namespaces.SkipReason(); }

    /// Runs `work` in the client as `runner`, after closing ICMP datagram sockets to nobody
    /// where the runner says so.
    template <typename Work> auto InClient(testsupport::Runner runner, Work work) const
    {
        if (runner == testsupport::Runner::NobodyWithoutDatagramSockets) {
            EXPECT_TRUE(testsupport::SetPingGroupRange(m_client, runner));
        }
        return testsupport::RunIn(m_client, runner, work);
    }

private:
    static bool Run(const std::string& command) { return testsupport::RunQuiet(command); }

    testsupport::Namespaces m_namespaces;
    std::string m_client;
    std::string m_router;
};

// 2001:db8:<subnet>::<host>
net::IpAddress V6(std::uint8_t subnet, std::uint8_t host)
{
    return net::IPv6Address{0x20, 0x01, 0x0d, 0xb8, 0, subnet, 0, 0, 0, 0, 0, 0, 0, 0, 0, host};
}

struct MethodCase
{
    const char* name;
    std::optional<bool> (*method)(const net::IpAddress&, std::chrono::milliseconds);
    testsupport::Runner runner = testsupport::Runner::Root;
};

struct Outcome
{
    std::optional<bool> answer;
    Clock::duration took{};
};

// Names the case in test listings, which would otherwise show its bytes.
void PrintTo(const MethodCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class EchoInTestNetwork : public testing::TestWithParam<MethodCase>
{
protected:
    void SetUp() override
    {
        if (!m_network.SkipReason().empty())
            GTEST_SKIP() << m_network.SkipReason();
    }

    TestNetwork m_network;
};

// The rule for every method: a reply, or an ICMP error from another host, is found; an error
// that this machine makes itself is not, and ends the wait at once; silence lasts the wait.
TEST_P(EchoInTestNetwork, AnswersFollowOneRule)
{
    struct Case
    {
        const char* name;
        net::IpAddress target;
        bool found;
        std::chrono::milliseconds wait;
        std::chrono::milliseconds atMost;
        std::chrono::milliseconds atLeast;
    };
    // A wait shorter than a second must hold too, as the gateway probe shares out its second.
    const Case cases[] = {
        {"live host on the link", net::IPv4Address{192, 0, 2, 254}, true, 3000ms, 1500ms, 0ms},
        {"remote host the router refuses", net::IPv4Address{198, 51, 100, 5}, true, 3000ms, 1500ms,
         0ms},
        {"dead host on the link", net::IPv4Address{192, 0, 2, 77}, false, 3000ms, 1500ms, 0ms},
        {"dead host on the link, marked failed", net::IPv4Address{192, 0, 2, 77}, false, 3000ms,
         1500ms, 0ms},
        {"remote host the router drops", net::IPv4Address{203, 0, 113, 5}, false, 3000ms, 5000ms,
         2900ms},
        {"remote host the router drops, short wait", net::IPv4Address{203, 0, 113, 5}, false, 250ms,
         500ms, 240ms},
        {"IPv6: live host on the link", V6(0, 0xfe), true, 3000ms, 1500ms, 0ms},
        {"IPv6: remote host the router refuses", V6(1, 5), true, 3000ms, 1500ms, 0ms},
        {"IPv6: dead host on the link", V6(0, 0x77), false, 3000ms, 1500ms, 0ms},
        {"IPv6: remote host the router drops", V6(2, 5), false, 3000ms, 5000ms, 2900ms},
        {"IPv6: remote host the router drops, short wait", V6(2, 5), false, 250ms, 500ms, 240ms},
    };
    const MethodCase method = GetParam();
    for (const Case& c : cases) {
        const Outcome outcome = m_network.InClient(method.runner, [&] {
            const Clock::time_point start = Clock::now();
            const std::optional<bool> answered = method.method(c.target, c.wait);
            return Outcome{answered, Clock::now() - start};
        });
        if (!outcome.answer)
            GTEST_SKIP() << method.name << " cannot be used by this process";
        EXPECT_EQ(*outcome.answer, c.found) << c.name;
        EXPECT_LT(outcome.took, c.atMost) << c.name;
        EXPECT_GE(outcome.took, c.atLeast) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllMethods, EchoInTestNetwork,
    testing::Values(MethodCase{"DatagramSocket", net::echo_methods::EchoByDatagramSocket},
                    MethodCase{"RawSocket", net::echo_methods::EchoByRawSocket},
                    MethodCase{"SystemPing", net::echo_methods::EchoBySystemPing},
                    // An ordinary user, with datagram sockets and without: the only way left to
                    // it then is the system ping.
                    MethodCase{"DatagramSocketAsNobody", net::echo_methods::EchoByDatagramSocket,
                               testsupport::Runner::NobodyWithDatagramSockets},
                    MethodCase{"SystemPingAsNobody", net::echo_methods::EchoBySystemPing,
                               testsupport::Runner::NobodyWithoutDatagramSockets}),
    [](const testing::TestParamInfo<MethodCase>& param) { return std::string(param.param.name); });

} // namespace
