// The gateway probe and the IPv6 echo beside their IPv4 counterparts, in one run and in one
// network of the benchmark's own: a client namespace joined by a veth pair to a router
// namespace with 192.0.2.254 and 2001:db8::fe. The benchmark thread joins the client
// namespace for the whole run; the namespaces are removed at the end. Needs root.

#include "common/net/echo.h"
#include "common/net/gateway.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kRouterMac = "02:00:5e:00:00:31";
const std::string kClient = "lsc-bench-c" + std::to_string(getpid());
const std::string kRouter = "lsc-bench-r" + std::to_string(getpid());

bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool BuildNetwork()
{
    const std::string c = "ip -n " + kClient + " ";
    const std::string r = "ip -n " + kRouter + " ";
    if (!(Run("ip netns add " + kClient) && Run("ip netns add " + kRouter)
          && Run("ip link add bc0 netns " + kClient + " type veth peer name br0 netns " + kRouter)
          && Run(r + "link set br0 address " + kRouterMac) && Run(c + "link set lo up")
          && Run(c + "addr add 192.0.2.1/24 dev bc0")
          && Run(c + "addr add 2001:db8::1/64 dev bc0 nodad") && Run(c + "link set bc0 up")
          && Run(r + "addr add 192.0.2.254/24 dev br0")
          && Run(r + "addr add 2001:db8::fe/64 dev br0 nodad") && Run(r + "link set br0 up")
          && Run(c + "route add default via 192.0.2.254")
          && Run("ip netns exec " + kClient
                 + " sysctl -qw net.ipv4.ping_group_range='0 2147483647'")))
        return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (Run("ip netns exec " + kClient + " ping -n -c 1 -W 1 2001:db8::fe"))
            break;
    }
    const int fd = open(("/run/netns/" + kClient).c_str(), O_RDONLY | O_CLOEXEC);
    const bool joined = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0)
        close(fd);
    return joined;
}

void EchoGateway(benchmark::State& state, const char* address)
{
    if (!net::EchoHost(address)) {
        state.SkipWithError("no echo method works here, or the test network is missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(net::EchoHost(address));
}
BENCHMARK_CAPTURE(EchoGateway, IPv4, "192.0.2.254")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EchoGateway, IPv6, "2001:db8::fe")->Unit(benchmark::kMicrosecond);

// The probe as a scan meets it: the gateway's entry is fresh after the first echo, so the
// probe reads the routes and the neighbour table; with the other address it also reads both
// and finds no match.
void GatewayProbe(benchmark::State& state, const char* mac)
{
    const net::HardwareAddress wanted = *net::ParseHardwareAddress(mac);
    net::EchoHost("192.0.2.254");
    for (auto _ : state)
        benchmark::DoNotOptimize(net::DefaultGatewayHas(wanted));
}
BENCHMARK_CAPTURE(GatewayProbe, Match, kRouterMac)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GatewayProbe, NoMatch, "02:00:5e:00:00:32")->Unit(benchmark::kMicrosecond);

// The entry is made stale before every round, so each probe sends its one echo and reads the
// table again, as after the entry has aged.
void GatewayProbeStaleEntry(benchmark::State& state)
{
    const net::HardwareAddress wanted = *net::ParseHardwareAddress(kRouterMac);
    const std::string makeStale =
        std::string("ip neigh replace 192.0.2.254 lladdr ") + kRouterMac + " nud stale dev bc0";
    for (auto _ : state) {
        state.PauseTiming();
        Run(makeStale);
        state.ResumeTiming();
        if (!net::DefaultGatewayHas(wanted)) {
            state.SkipWithError("the gateway was not found");
            return;
        }
    }
}
BENCHMARK(GatewayProbeStaleEntry)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (geteuid() != 0 || !BuildNetwork()) {
        std::fprintf(stderr, "ident_bench needs root and ip netns to build its network\n");
        Run("ip netns del " + kClient);
        Run("ip netns del " + kRouter);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Run("ip netns del " + kClient);
    Run("ip netns del " + kRouter);
    return 0;
}
