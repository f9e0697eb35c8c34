// One Wi-Fi probe beside the bus's own round trip, against NetworkManager's interface served by
// python-dbusmock on a private system bus: a device connected to "Office", and a second one in
// reach of two networks and connected to none. The reference is one bare property read of
// NetworkManager over an open sd-bus connection; the probe makes its own connection each time,
// as every scan does, so the fair reference is the same read on a connection of its own. The
// read over an open connection and a `busctl` process show the range around it.

#include "common/platform/wifi.h"
#include "tests/support/nm_mock.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

extern char** environ;

namespace {

std::unique_ptr<testsupport::NmMock> g_mock;

bool MockUp(benchmark::State& state)
{
    if (!g_mock) {
        if (const std::string missing = testsupport::NmMock::Missing(); !missing.empty()) {
            state.SkipWithError(missing.c_str());
            return false;
        }
        g_mock = std::make_unique<testsupport::NmMock>();
        const std::string device = g_mock->AddWifiDevice("wlan0");
        const std::string ap = g_mock->AddAccessPoint(device, "ap1", "Office", "aa:bb:cc:dd:ee:01");
        g_mock->Connect(device, ap, "Office", "conn1");
        const std::string other = g_mock->AddWifiDevice("wlan1");
        g_mock->AddAccessPoint(other, "ap2", "Lab", "aa:bb:cc:dd:ee:02");
        g_mock->AddAccessPoint(other, "ap3", "Guest", "aa:bb:cc:dd:ee:03");
    }
    if (!g_mock->Error().empty()) {
        state.SkipWithError(g_mock->Error().c_str());
        return false;
    }
    return true;
}

bool ReadState(sd_bus* bus)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int result = sd_bus_get_property(
        bus, "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
        "org.freedesktop.NetworkManager", "State", &error, &reply, "u");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return result >= 0;
}

void BM_BareCallOnOwnConnection(benchmark::State& state)
{
    if (!MockUp(state))
        return;
    for (auto _ : state) {
        sd_bus* bus = nullptr;
        if (sd_bus_open_system(&bus) < 0 || !ReadState(bus))
            state.SkipWithError("the call failed");
        sd_bus_close_unref(bus);
    }
}
BENCHMARK(BM_BareCallOnOwnConnection)->Unit(benchmark::kMicrosecond);

void BM_BareCallOnOpenConnection(benchmark::State& state)
{
    if (!MockUp(state))
        return;
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        state.SkipWithError("no bus");
        return;
    }
    for (auto _ : state) {
        if (!ReadState(bus))
            state.SkipWithError("the call failed");
    }
    sd_bus_close_unref(bus);
}
BENCHMARK(BM_BareCallOnOpenConnection)->Unit(benchmark::kMicrosecond);

void BM_BusctlCall(benchmark::State& state)
{
    if (!MockUp(state))
        return;
    const std::string address = "--address=" + g_mock->Address();
    const char* argv[] = {"/usr/bin/busctl",
                          address.c_str(),
                          "call",
                          "org.freedesktop.NetworkManager",
                          "/org/freedesktop/NetworkManager",
                          "org.freedesktop.DBus.Properties",
                          "Get",
                          "ss",
                          "org.freedesktop.NetworkManager",
                          "State",
                          nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", 1, 0);
    for (auto _ : state) {
        pid_t pid = -1;
        int status = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, const_cast<char**>(argv), environ) != 0
            || waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("busctl failed (Debian: systemd)");
    }
    posix_spawn_file_actions_destroy(&quiet);
}
BENCHMARK(BM_BusctlCall)->Unit(benchmark::kMicrosecond);

void BM_WifiProbe(benchmark::State& state)
{
    if (!MockUp(state))
        return;
    // Warm: the library is loaded by the first reading.
    if (platform::ReadWifiConnections().networks.size() != 1) {
        state.SkipWithError("the mock shows no network");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::ReadWifiConnections());
}
BENCHMARK(BM_WifiProbe)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_mock.reset();
    return 0;
}
