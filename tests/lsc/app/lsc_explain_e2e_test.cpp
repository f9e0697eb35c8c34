// lsc /explain run as a program, without a display, inside a network of the test's own:
//
//   client 192.0.2.1/24, 2001:db8::1/64 ---- router 192.0.2.254/24, 2001:db8::fe/64
//   (the client's hosts file: v6only.test is 2001:db8::fe, v6dead.test is 2001:db8::77;
//   its first default route goes via 192.0.2.77, which nobody has, the second via the router)
// Each test runs the program as root and as nobody, with and without ICMP datagram sockets
// for users, and expects the same answers.

#include "tests/lsc/app/lsc_runner.h"
#include "tests/support/as_nobody.h"
#include "tests/support/netns.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds a client and a router as two network namespaces, runs lsc /explain in the client's and
// compares its table, its JSON, its exit code and the files it leaves with what that network must
// answer. SetUp lays the network anew for each test and skips the test where that isn't possible.
// A test then prepares the ini file in m_world and calls Explain, which enters the client's
// namespace as the user that the test parameter names. The same parameter sets the client's ping
// permission in SetUp, so the two have to agree.
constexpr const char* kRouterMac = "02:00:5e:00:00:2a";

class LscExplain : public testing::TestWithParam<testsupport::Runner>
{
protected:
    void SetUp() override
    {
        m_client = m_namespaces.Add("x-c");
        const std::string router = m_namespaces.Add("x-r");
        if (m_client.empty() || router.empty())
            GTEST_SKIP() << m_namespaces.SkipReason();
        const std::string c = "ip -n " + m_client + " ";
        const std::string r = "ip -n " + router + " ";
        // The chain stops at the first command that fails, and its order matters: a route is
        // accepted only once its gateway lies on a link that is up. The nodad flag makes the IPv6
        // addresses usable without waiting for duplicate detection. Metric 100 beats 200, so the
        // silent gateway is the first default route. Two solicitations 100 ms apart let a dead
        // IPv6 neighbour fail after about 0.2 s, well within a probe's second.
        const bool built =
            Run("ip link add xc0 netns " + m_client + " type veth peer name xr0 netns " + router)
            && Run(r + "link set xr0 address " + kRouterMac)
            && Run(c + "addr add 192.0.2.1/24 dev xc0")
            && Run(c + "addr add 2001:db8::1/64 dev xc0 nodad") && Run(c + "link set xc0 up")
            && Run(r + "addr add 192.0.2.254/24 dev xr0")
            && Run(r + "addr add 2001:db8::fe/64 dev xr0 nodad") && Run(r + "link set xr0 up")
            && Run(c + "route add default via 192.0.2.77 metric 100")
            && Run(c + "route add default via 192.0.2.254 metric 200")
            && testsupport::SetPingGroupRange(m_client, GetParam())
            && Run("ip netns exec " + m_client
                   + " sysctl -qw net.ipv6.neigh.xc0.retrans_time_ms=100")
            && Run("ip netns exec " + m_client + " sysctl -qw net.ipv6.neigh.xc0.mcast_solicit=2");
        // The wait runs only if the network was built. It keeps the first probe from meeting a
        // link that isn't ready yet.
        if (!m_namespaces.Check(
                built && testsupport::Namespaces::WaitForAnswer(m_client, "2001:db8::fe"),
                "the test network could not be built with ip"))
            GTEST_SKIP() << m_namespaces.SkipReason();
        // Names are looked up in the hosts file alone: a name server would be out of reach
        // here, and each query would wait for it.
        m_namespaces.EtcFile(m_client, "nsswitch.conf", "hosts: files\n");
        // The v6dead.test name resolves but its address belongs to nobody, so it tests a silent
        // host and not a failed lookup.
        m_namespaces.EtcFile(
            m_client, "hosts",
            "127.0.0.1 localhost\n2001:db8::fe v6only.test\n2001:db8::77 v6dead.test\n");
    }

    static bool Run(const std::string& command) { return testsupport::RunQuiet(command); }

    lsctest::RunResult Explain(const std::vector<std::string>& args) const
    {
        // Repeated on each call because the test may have written new files since the last one,
        // and the program may run as a user who doesn't own them.
        EXPECT_TRUE(testsupport::GiveToNobody(m_world.Root()));
        // Blank display variables keep a desktop session of the developer from reaching the
        // program.
        return m_world.Run(args, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                           testsupport::CommandPrefix(m_client, GetParam()));
    }

    testsupport::Namespaces m_namespaces;
    // Name of the client's namespace; empty if it couldn't be created, and then SetUp skips the
    // test.
    std::string m_client;
    lsctest::LscWorld m_world;
};

TEST_P(LscExplain, EveryProfileGetsARowAndNothingIsLaunchedOrWritten)
{
    // The script leaves the marker "ran" if it is ever started, which the end of the test checks
    // for.
    const std::string program = m_world.WriteMarkerScript(m_world.Files(), "ran");
    // Each profile is built for one verdict. The IPv6 literal does answer, but DoIfFound=0 turns
    // the condition around. The second gateway differs from the router's address only in its last
    // byte, 2B against 2a, and is written with hyphens and capitals. The host of "no program"
    // answers too, so only its missing file can decide.
    const std::string ini = "[settings]\n"
                            "[v6 name that answers]\nHostName=v6only.test\nExecute="
                            + program
                            + "\n"
                              "[v6 name that does not]\nHostName=v6dead.test\nExecute="
                            + program
                            + "\n"
                              "[v6 literal]\nHostName=2001:db8::fe\nExecute="
                            + program
                            + "\nDoIfFound=0\n"
                              "[our gateway]\nHostName=gateway:"
                            + std::string(kRouterMac) + "\nExecute=" + program
                            + "\n"
                              "[another gateway]\nHostName=GATEWAY:02-00-5E-00-00-2B\nExecute="
                            + program
                            + "\n"
                              "[no program]\nHostName=192.0.2.254\nExecute=/nonexistent/prog\n"
                              "[empty]\nExecute="
                            + program + "\n";
    m_world.WriteIni(ini);

    const lsctest::RunResult table = Explain({"/explain"});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    std::vector<std::string> lines;
    std::istringstream stream(table.out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // In the order of the ini file. The settings section is no profile and gets no row.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"v6 name that answers", "would run"},
        {"v6 name that does not", "condition does not hold"},
        {"v6 literal", "condition does not hold"},
        {"our gateway", "would run"},
        {"another gateway", "condition does not hold"},
        {"no program", "program not found"},
        {"empty", "no identifier"},
    };
    // The header, the rows, a blank line and the sentence on the log-on scan's wait.
    ASSERT_EQ(lines.size(), expected.size() + 3) << table.out;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(lines[0].rfind("Profile", 0), 0U);
    EXPECT_EQ(lines.back().rfind("A log-on scan would not wait for the network now: ", 0), 0U)
        << lines.back();
    // Row i stands on line i + 1, below the header.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i + 1].rfind(expected[i].first, 0), 0U) << lines[i + 1];
        EXPECT_TRUE(lines[i + 1].ends_with(expected[i].second)) << lines[i + 1];
    }

    // The switch is also accepted with a bar in front and in capitals.
    const lsctest::RunResult json = Explain({"|EXPLAIN", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("{\"profile\":\"our gateway\",\"kind\":\"gateway\",\"found\":true,"),
              std::string::npos)
        << json.out;
    EXPECT_NE(
        json.out.find("\"profile\":\"v6 name that does not\",\"kind\":\"host\",\"found\":false"),
        std::string::npos)
        << json.out;

    // Each gateway and host probe keeps its bound of one second, also when the silent gateway
    // comes first and whichever way the echo has to go.
    const std::regex timed(
        R"re(\{"profile":"([^"]*)","kind":"(gateway|host)","found":\w+,"ms":([0-9.]+))re");
    // Counts the rows the pattern matched, since the loop would pass without checking anything if
    // the JSON changed its shape.
    int probes = 0;
    // The limit is the one second of a probe plus 100 ms for the scheduling around it.
    for (auto row = std::sregex_iterator(json.out.begin(), json.out.end(), timed);
         row != std::sregex_iterator(); ++row, ++probes)
        EXPECT_LE(std::stod((*row)[3]), 1100.0) << (*row)[1];
    // Seven profiles less the one without an identifier, which has no probe to time.
    EXPECT_EQ(probes, 6) << json.out;

    EXPECT_FALSE(m_world.MarkerExists("ran"));
    // The ini file must come back byte for byte, so explaining a profile records nothing in it.
    EXPECT_EQ(testsupport::ReadWholeFile(m_world.IniPath()), ini);
}

TEST_P(LscExplain, AnIniFileThatCannotBeReadEndsWithOne)
{
    // A missing file is unreadable for root as well, whom file permissions wouldn't stop, so one
    // expectation fits each runner.
    std::filesystem::remove(m_world.IniPath());
    const lsctest::RunResult run = Explain({"/explain"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot be read"), std::string::npos) << run.err;
    // The failed run must not create the file it was looking for.
    EXPECT_FALSE(std::filesystem::exists(m_world.IniPath()));
}

// Both tests run once for each of the three runners, six runs in all, with the runner's name as
// the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Runners, LscExplain,
                         testing::Values(testsupport::Runner::Root,
                                         testsupport::Runner::NobodyWithDatagramSockets,
                                         testsupport::Runner::NobodyWithoutDatagramSockets),
                         [](const testing::TestParamInfo<testsupport::Runner>& param) {
                             return testsupport::NameOf(param.param);
                         });

} // namespace
