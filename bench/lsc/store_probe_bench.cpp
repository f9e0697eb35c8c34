// Store operations on a large Lanscout.ini and the local identifier probes.
// The world (XDG_CONFIG_HOME, HOME, TMPDIR) lies under $TMPDIR, so running the program with
// TMPDIR=/dev/shm or with TMPDIR on a disk compares memory and disk.

#include "common/platform/files.h"
#include "lsc/core/probe_identifier.h"
#include "lsc/core/probes.h"
#include "lsc/core/store.h"
#include "tests/support/sample_ini.h"
#include "tests/support/temp_world.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

struct World
{
    World()
    {
        const std::string folder = world.ConfigHome() + "/Lanscout";
        std::filesystem::create_directories(folder);
        iniFile = folder + "/Lanscout.ini";
        testsupport::WriteWholeFile(iniFile, testsupport::LargeLanscoutIni());
        directory = world.Root() / "share";
        std::filesystem::create_directories(directory);
        file = directory + "/notes.txt";
        testsupport::WriteWholeFile(file, "x");
    }

    testsupport::TempWorld world;
    std::string iniFile;
    std::string directory;
    std::string file;
};

World& TheWorld()
{
    static World world;
    return world;
}

void AddFileSize(benchmark::State& state)
{
    state.counters["ini_bytes"] =
        static_cast<double>(std::filesystem::file_size(TheWorld().iniFile));
}

void BM_Store_LoadSettings(benchmark::State& state)
{
    TheWorld();
    lsc::Store store;
    for (auto _ : state)
        store.LoadSettings();
    AddFileSize(state);
}
BENCHMARK(BM_Store_LoadSettings)->Unit(benchmark::kMicrosecond);

// Each round changes a value, so every commit really replaces the file.
void BM_Store_SaveSettings(benchmark::State& state)
{
    TheWorld();
    lsc::Store store;
    store.LoadSettings();
    for (auto _ : state) {
        store.Record().RepeatMinutes = store.Record().RepeatMinutes == 15 ? 16 : 15;
        store.SaveSettings();
    }
    AddFileSize(state);
}
BENCHMARK(BM_Store_SaveSettings)->Unit(benchmark::kMicrosecond);

void BM_Store_ListSections(benchmark::State& state)
{
    TheWorld();
    lsc::Store store;
    for (auto _ : state)
        store.ListSections();
    state.counters["sections"] = static_cast<double>(store.SectionNames().size());
}
BENCHMARK(BM_Store_ListSections)->Unit(benchmark::kMicrosecond);

// The last profile, so the search walks the whole file.
void BM_Store_LoadProfile_Last(benchmark::State& state)
{
    TheWorld();
    lsc::Store store;
    const std::string name = testsupport::SampleProfileName(testsupport::kLargeProfileCount - 1);
    for (auto _ : state)
        store.LoadProfile(name);
}
BENCHMARK(BM_Store_LoadProfile_Last)->Unit(benchmark::kMicrosecond);

// As a scan does it: a new LastRunDate in a profile in the middle of the file.
void BM_Store_SaveProfile_Middle(benchmark::State& state)
{
    TheWorld();
    lsc::Store store;
    const std::string name = testsupport::SampleProfileName(testsupport::kLargeProfileCount / 2);
    store.LoadProfile(name);
    for (auto _ : state) {
        store.Record().LastRunDate =
            store.Record().LastRunDate == "01/02/24" ? "02/02/24" : "01/02/24";
        store.SaveProfile(name);
    }
}
BENCHMARK(BM_Store_SaveProfile_Middle)->Unit(benchmark::kMicrosecond);

// Two operations per round, so the file keeps its size: the erase, then the profile saved
// again at the end of the file.
void BM_Store_EraseProfile_PlusReAdd(benchmark::State& state)
{
    TheWorld();
    lsc::Store store;
    const std::string name = testsupport::SampleProfileName(3);
    store.LoadProfile(name);
    for (auto _ : state) {
        store.EraseProfile(name);
        store.SaveProfile(name);
    }
    AddFileSize(state);
}
BENCHMARK(BM_Store_EraseProfile_PlusReAdd)->Unit(benchmark::kMicrosecond);

void BM_Probe_IsCurrentUser(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(lsc::IsCurrentUser("SomeoneElse"));
}
BENCHMARK(BM_Probe_IsCurrentUser)->Unit(benchmark::kMicrosecond);

void BM_Platform_DirectoryExists(benchmark::State& state)
{
    const std::string& directory = TheWorld().directory;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::DirectoryExists(directory));
}
BENCHMARK(BM_Platform_DirectoryExists)->Unit(benchmark::kMicrosecond);

// User test, then the directory test finds it.
void BM_ProbeIdentifier_Directory(benchmark::State& state)
{
    const std::string& directory = TheWorld().directory;
    for (auto _ : state)
        benchmark::DoNotOptimize(lsc::ProbeIdentifier(directory));
}
BENCHMARK(BM_ProbeIdentifier_Directory)->Unit(benchmark::kMicrosecond);

// User and directory tests fail, then the file test finds it.
void BM_ProbeIdentifier_File(benchmark::State& state)
{
    const std::string& file = TheWorld().file;
    for (auto _ : state)
        benchmark::DoNotOptimize(lsc::ProbeIdentifier(file));
}
BENCHMARK(BM_ProbeIdentifier_File)->Unit(benchmark::kMicrosecond);

void BM_ProbeIdentifier_WildcardFile(benchmark::State& state)
{
    const std::string pattern = TheWorld().directory + "/*.txt";
    for (auto _ : state)
        benchmark::DoNotOptimize(lsc::ProbeIdentifier(pattern));
}
BENCHMARK(BM_ProbeIdentifier_WildcardFile)->Unit(benchmark::kMicrosecond);

} // namespace
