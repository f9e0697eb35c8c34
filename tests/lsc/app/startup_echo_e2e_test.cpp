// The start-up echo of a program whose maker host stands in a network of the test's own and
// never answers: lsc built as usual, but with its echo host at a neighbour that takes the
// request and drops it.

#include "common/net/echo.h"
#include "tests/lsc/app/lsc_runner.h"
#include "tests/support/netns.h"
#include "tests/support/own_network.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// The echo requests this network namespace has sent, from the kernel's ICMP counters.
long SentEchoRequests()
{
    std::ifstream snmp("/proc/thread-self/net/snmp");
    std::string names;
    std::string values;
    while (std::getline(snmp, names) && std::getline(snmp, values)) {
        if (!names.starts_with("Icmp:"))
            continue;
        std::istringstream name(names);
        std::istringstream value(values);
        for (std::string key, number; name >> key && value >> number;) {
            if (key == "OutEchos")
                return std::stol(number);
        }
    }
    return -1;
}

// The far end has no address and the near end's neighbour entry names a hardware address that
// nobody has, so the request leaves at once, with no address lookup first, and is dropped.
bool MakeSilentNeighbour(const std::string& address)
{
    return testsupport::RunQuiet("ip link add lscecho0 type veth peer name lscecho1")
           && testsupport::RunQuiet("ip addr add 10.200.0.1/24 dev lscecho0")
           && testsupport::RunQuiet("ip link set lscecho0 up")
           && testsupport::RunQuiet("ip link set lscecho1 up")
           && testsupport::RunQuiet("ip neigh replace " + address
                                    + " lladdr 02:00:00:00:00:02 dev lscecho0 nud permanent");
}

TEST(StartupEcho, GoesOutAndAScanEndsWithoutWaitingForTheAnswer)
{
    std::string why;
    if (!testsupport::EnterOwnNetwork(why))
        GTEST_SKIP() << why;
    if (!MakeSilentNeighbour(LSC_SILENT_MAKER_HOST))
        GTEST_SKIP() << "cannot make a pair of virtual links here";
    lsctest::LscWorld world;
    world.WriteIni("[settings]\nStayInMemory=0\n");

    const long sentBefore = SentEchoRequests();
    const auto start = std::chrono::steady_clock::now();
    const lsctest::RunResult run = world.RunCopy(LSC_SILENT_MAKER_BINARY, {"/execute"});
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(SentEchoRequests(), sentBefore + 1) << "the start-up echo was not sent";
    // Nobody uses the answer, so the end of the process does not wait the echo's second for
    // it; before, every start with a silent maker host took at least that long.
    EXPECT_LT(took, net::kEchoWait);
}

} // namespace
