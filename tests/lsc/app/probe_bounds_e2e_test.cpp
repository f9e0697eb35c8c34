// Each probe kind keeps its time bound against a name server that takes every query and never
// answers: lsc /explain run in a network of the test's own, whose resolver settings point at
// such a server on 127.0.0.1 and give it long time-outs of its own.

#include "common/net/echo.h"
#include "common/net/gateway.h"
#include "common/net/smb_share.h"
#include "lsc/core/probes.h"
#include "tests/lsc/app/lsc_runner.h"
#include "tests/support/netns.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A probe that looks nothing up and waits for no network needs no bound of its own; this one
// only shows that it asks no name server.
constexpr std::chrono::milliseconds kLocalProbeBound = 1000ms;

// Takes queries over UDP and TCP on port 53 and answers none: the datagrams wait unread and
// the connections stay unaccepted, so the resolver hears nothing, not even a refusal.
class SilentNameServer
{
public:
    bool Listen()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto* any = reinterpret_cast<const sockaddr*>(&address);
        m_udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return m_udp >= 0 && m_tcp >= 0 && bind(m_udp, any, sizeof address) == 0
               && bind(m_tcp, any, sizeof address) == 0 && listen(m_tcp, 64) == 0;
    }
    ~SilentNameServer()
    {
        if (m_udp >= 0)
            close(m_udp);
        if (m_tcp >= 0)
            close(m_tcp);
    }

private:
    int m_udp = -1;
    int m_tcp = -1;
};

class ProbeBounds : public testing::Test
{
protected:
    void SetUp() override
    {
        m_ns = m_namespaces.Add("pb");
        if (m_ns.empty())
            GTEST_SKIP() << m_namespaces.SkipReason();
        // Each query waits 30 seconds, five times over: a probe that waited for the resolver
        // would take minutes.
        m_namespaces.EtcFile(m_ns, "resolv.conf",
                             "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
        m_namespaces.EtcFile(m_ns, "nsswitch.conf", "hosts: files dns\n");
        m_namespaces.EtcFile(m_ns, "hosts", "127.0.0.1 localhost\n");
        if (!testsupport::Namespaces::In(m_ns, [this] { return m_server.Listen(); }))
            GTEST_SKIP() << "cannot listen on port 53 in the test's network";
    }

    // The time of one `lsc /explain --json` with a single profile, and its one line.
    std::chrono::milliseconds Explain(const std::string& identifier, std::string& line) const
    {
        m_world.WriteIni("[settings]\n[p]\nHostName=" + identifier + "\nExecute=/bin/true\n");
        const auto start = Clock::now();
        const lsctest::RunResult run =
            m_world.Run({"/explain", "--json"}, {}, {"/usr/sbin/ip", "netns", "exec", m_ns});
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        line = run.out;
        return took;
    }

    testsupport::Namespaces m_namespaces;
    std::string m_ns;
    SilentNameServer m_server;
    lsctest::LscWorld m_world;
};

TEST_F(ProbeBounds, EveryKindEndsWithinItsBoundWhenTheNameServerIsSilent)
{
    const std::string file = m_world.Files() + "/present.txt";
    std::ofstream(file) << "here";
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    struct Case
    {
        const char* kind;
        std::string identifier;
        std::chrono::milliseconds bound;
        bool found;
    };
    const Case cases[] = {
        {"user", user->pw_name, kLocalProbeBound, true},
        {"directory", m_world.Files(), kLocalProbeBound, true},
        {"file", file, kLocalProbeBound, true},
        {"web address", "www.slowname.lan", lsc::kUrlProbeLimits.totalTime, false},
        {"gateway", "gateway:02:00:5e:00:00:01", net::kGatewayProbeTime, false},
        {"share", "smb://slowname.lan/share", net::kShareProbeTime, false},
        {"host", "slowname.lan", net::kEchoWait, false},
    };
    // The program's own start and end, which no probe's bound covers.
    std::string line;
    const std::chrono::milliseconds overhead = Explain("", line);
    for (const Case& c : cases) {
        const std::chrono::milliseconds took = Explain(c.identifier, line);
        EXPECT_NE(line.find(std::string("\"kind\":\"") + c.kind
                            + "\",\"found\":" + (c.found ? "true" : "false")),
                  std::string::npos)
            << c.kind << ": " << line;
        EXPECT_LE(took - overhead, c.bound + c.bound / 10) << c.kind;
    }
}

} // namespace
