// The echo methods in a small network of our own: a client namespace joined by a veth pair to
// a router namespace. Nothing leaves the namespaces, which the test makes and removes.
//
//   client 192.0.2.1/24 ---- 192.0.2.254/24 router
//                                           198.51.100.0/24: prohibited (answers an ICMP error)
//                                           203.0.113.0/24:  blackhole (drops in silence)

#include "common/net/posix/echo_methods.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

/// The two namespaces, made in the constructor and removed in the destructor, so they go
/// also when a test fails.
class TestNetwork
{
public:
    TestNetwork()
    {
        if (geteuid() != 0) {
            m_skipReason = "making network namespaces needs root";
            return;
        }
        const std::string suffix = std::to_string(getpid());
        m_client = "lsc-echo-c" + suffix;
        m_router = "lsc-echo-r" + suffix;
        if (!Run("ip netns add " + m_client) || !Run("ip netns add " + m_router)) {
            m_skipReason = "ip netns add failed (no iproute2, or no right to make namespaces)";
            return;
        }
        const std::string c = "ip -n " + m_client + " ";
        const std::string r = "ip -n " + m_router + " ";
        const std::string inClient = "ip netns exec " + m_client + " sysctl -qw ";
        const bool built =
            Run("ip link add ec0 netns " + m_client + " type veth peer name er0 netns " + m_router)
            && Run(c + "link set lo up") && Run(r + "link set lo up")
            && Run(c + "addr add 192.0.2.1/24 dev ec0") && Run(c + "link set ec0 up")
            && Run(r + "addr add 192.0.2.254/24 dev er0") && Run(r + "link set er0 up")
            && Run(c + "route add default via 192.0.2.254")
            && Run("ip netns exec " + m_router + " sysctl -qw net.ipv4.ip_forward=1")
            && Run(r + "route add prohibit 198.51.100.0/24")
            && Run(r + "route add blackhole 203.0.113.0/24")
            // Anyone in the client may open an ICMP datagram socket, as desktops allow.
            && Run(inClient + "net.ipv4.ping_group_range='0 2147483647'")
            // A neighbour that does not answer fails after about 0.2 s instead of 3 s, so the
            // error the kernel makes for it comes within an echo's wait.
            && Run(inClient + "net.ipv4.neigh.ec0.retrans_time_ms=100")
            && Run(inClient + "net.ipv4.neigh.ec0.mcast_solicit=2");
        if (!built)
            m_skipReason = "the test network could not be built with ip";
    }

    ~TestNetwork()
    {
        // Removing a namespace removes its end of the veth pair, and with it the other end.
        if (!m_client.empty())
            Run("ip netns del " + m_client);
        if (!m_router.empty())
            Run("ip netns del " + m_router);
    }

    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    const std::string& SkipReason() const { return m_skipReason; }

    /// Runs `work` on a thread that has joined the client namespace; a namespace belongs to a
    /// thread, and sockets and spawned programs take the one of the thread that makes them.
    template <typename Work> auto InClient(Work work) const
    {
        decltype(work()) result{};
        std::thread([&] {
            const int fd = open(("/run/netns/" + m_client).c_str(), O_RDONLY | O_CLOEXEC);
            const bool joined = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0)
                close(fd);
            if (joined)
                result = work();
            else
                ADD_FAILURE() << "cannot join " << m_client << ": " << std::strerror(errno);
        }).join();
        return result;
    }

private:
    std::string m_client;
    std::string m_router;
    std::string m_skipReason;
};

struct MethodCase
{
    const char* name;
    std::optional<bool> (*method)(const net::IPv4Address&, std::chrono::milliseconds);
};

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
        net::IPv4Address target;
        bool found;
        std::chrono::milliseconds atMost;
        std::chrono::milliseconds atLeast;
    };
    const Case cases[] = {
        {"live host on the link", {192, 0, 2, 254}, true, 1500ms, 0ms},
        {"remote host the router refuses", {198, 51, 100, 5}, true, 1500ms, 0ms},
        {"dead host on the link", {192, 0, 2, 77}, false, 1500ms, 0ms},
        {"dead host on the link, marked failed", {192, 0, 2, 77}, false, 1500ms, 0ms},
        {"remote host the router drops", {203, 0, 113, 5}, false, 5000ms, 2900ms},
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
