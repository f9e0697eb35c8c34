/*
 * Times one loopback echo, and the download of a generated body from a test HTTP server into a
 * temporary folder, with and without a progress handler.
 */
#include "common/net/download.h"
#include "common/net/echo.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kLargeBody = 50 * 1000 * 1000;

void EchoLoopback(benchmark::State& state)
{
    // Probed before the timed loop, so a process that cannot echo reports an error instead of the
    // time of failing calls.
    if (!net::EchoHost("127.0.0.1")) {
        state.SkipWithError("no ICMP echo method works in this process");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(net::EchoHost("127.0.0.1"));
}
BENCHMARK(EchoLoopback)->Unit(benchmark::kMicrosecond);

// Argument 1 adds a progress handler, as the wizard's update download has one.
void DownloadLargeBody(benchmark::State& state)
{
    testsupport::HttpServer server;
    server.ServeGenerated("/large", kLargeBody);
    const testsupport::TempDir folder;
    const std::string target = folder / "large.bin";
    net::ProgressHandler progress;
    if (state.range(0) != 0)
        progress = [](std::int64_t received, std::int64_t) {
            benchmark::DoNotOptimize(received);
            return true;
        };
    for (auto _ : state) {
        if (net::DownloadToFile(server.Url("/large"), target, progress)
            != net::DownloadResult::Saved) {
            state.SkipWithError("download failed");
            return;
        }
    }
    // Ten iterations count as 500,000,000 bytes, which the library divides by the measured time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeBody));
}
// Wall time, because waiting for the socket or disk barely shows in this thread's CPU time and
// would inflate the rate.
BENCHMARK(DownloadLargeBody)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
