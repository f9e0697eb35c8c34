// The echo methods in a small network of our own: a client namespace joined by a veth pair to
// a router namespace. Nothing leaves the namespaces, which the test makes and removes.
//
//   client 192.0.2.1/24  ---- 192.0.2.254/24  router
//          2001:db8::1/64      2001:db8::fe/64  198.51.100.0/24, 2001:db8:1::/64: prohibited
//                                                 (answer an ICMP error)
//                                               203.0.113.0/24, 2001:db8:2::/64: blackhole
//                                                 (drop in silence)

#include "common/net/posix/echo_methods.h"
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

    template <typename Work> auto InClient(Work work) const
    {
        return testsupport::Namespaces::In(m_client, work);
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
        std::chrono::milliseconds atMost;
        std::chrono::milliseconds atLeast;
    };
    const Case cases[] = {
        {"live host on the link", net::IPv4Address{192, 0, 2, 254}, true, 1500ms, 0ms},
        {"remote host the router refuses", net::IPv4Address{198, 51, 100, 5}, true, 1500ms, 0ms},
        {"dead host on the link", net::IPv4Address{192, 0, 2, 77}, false, 1500ms, 0ms},
        {"dead host on the link, marked failed", net::IPv4Address{192, 0, 2, 77}, false, 1500ms,
         0ms},
        {"remote host the router drops", net::IPv4Address{203, 0, 113, 5}, false, 5000ms, 2900ms},
        {"IPv6: live host on the link", V6(0, 0xfe), true, 1500ms, 0ms},
        {"IPv6: remote host the router refuses", V6(1, 5), true, 1500ms, 0ms},
        {"IPv6: dead host on the link", V6(0, 0x77), false, 1500ms, 0ms},
        {"IPv6: remote host the router drops", V6(2, 5), false, 5000ms, 2900ms},
    };
    const MethodCase method = GetParam();
    for (const Case& c : cases) {
        const auto [answer, took] = m_network.InClient([&] {
            const Clock::time_point start = Clock::now();
            const std::optional<bool> answered = method.method(c.target, 3000ms);
            return std::pair(answered, Clock::now() - start);
        });
        if (!answer)
            GTEST_SKIP() << method.name << " cannot be used by this process";
        EXPECT_EQ(*answer, c.found) << c.name;
        EXPECT_LT(took, c.atMost) << c.name;
        EXPECT_GE(took, c.atLeast) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllMethods, EchoInTestNetwork,
    testing::Values(MethodCase{"DatagramSocket", net::echo_methods::EchoByDatagramSocket},
                    MethodCase{"RawSocket", net::echo_methods::EchoByRawSocket},
                    MethodCase{"SystemPing", net::echo_methods::EchoBySystemPing}),
    [](const testing::TestParamInfo<MethodCase>& param) { return std::string(param.param.name); });

} // namespace
