// A whole scan over N profiles whose identifiers are local (the user's name, a directory, a
// file) and whose run condition does not hold, so the figures show the scan's own cost:
// the store reads and the local probes, without the network and without launches.

#include "common/platform/user.h"
#include "lsc/core/scan.h"
#include "lsc/core/store.h"
#include "tests/support/temp_world.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <thread>

namespace {

struct World
{
    explicit World(int profiles)
    {
        const std::string folder = world.ConfigHome() + "/Lanscout";
        std::filesystem::create_directories(folder);
        const std::string directory = world.Root() / "share";
        std::filesystem::create_directories(directory);
        const std::string file = directory + "/notes.txt";
        testsupport::WriteWholeFile(file, "x");
        const std::string identifiers[] = {platform::GetUserName().value_or("nobody"), directory,
                                           file};

        std::string ini = "[settings]\nLoadWithWindows=1\nStayInMemory=0\nRepeatMinutes=15\n"
                          "HideBatch=1\nShowIcon=1\nDefaultEditor=notepad.exe\n"
                          "DefaultExecDir="
                          + directory + "\n";
        for (int i = 0; i < profiles; ++i) {
            const std::string n = std::to_string(i);
            // Every identifier is found and every profile runs only when it is not, so
            // nothing is launched and nothing is written.
            ini += "[Profile " + n + "]\nHostName=" + identifiers[i % 3] + "\nExecute=/opt/run-" + n
                   + ".sh\nParameters=--quiet --id " + n
                   + "\nDoIfFound=0\nOnceAday=0\nNumberOfDays=1\nLastRunDate=01/02/24\n";
        }
        testsupport::WriteWholeFile(folder + "/Lanscout.ini", ini);
        // At log-on the file has long been at rest. The store trusts its parse of a file by the
        // file's stamp only once the file has been still for two seconds; before that it
        // compares the bytes, so a fresh file would measure that slower path.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }

    testsupport::TempWorld world;
};

void BM_RunScan(benchmark::State& state)
{
    const World world(static_cast<int>(state.range(0)));
    lsc::Store store;
    store.LoadSettings();
    const lsc::ScanHooks hooks{{}, state.range(1) != 0};
    for (auto _ : state)
        lsc::RunScan(store, hooks);
    state.SetComplexityN(state.range(0));
    // Seconds per profile: flat when the cost grows linearly.
    state.counters["s/profile"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_RunScan)
    ->ArgNames({"profiles", "debug"})
    ->ArgsProduct({{100, 500, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
