// One store operation on a profile file of 1000 sections (about 150 KB), each as the store
// does it: a fresh accessor that reads the file, then its reads or its writes and commit.
// The write benchmarks run once in a folder on the disk, where every commit waits for the disk
// to take the data, and once on tmpfs (/dev/shm), where that costs nothing; the difference
// between the two is that wait.
#include "common/ini/ini_accessor.h"
#include "tests/support/sample_ini.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A file of its own for each benchmark, in the given folder, removed at the end.
class SampleInFolder
{
public:
    explicit SampleInFolder(const std::filesystem::path& folder)
        : m_folder(folder / ("ini-bench-" + std::to_string(std::random_device{}()))),
          m_content(testsupport::LargeLanscoutIni())
    {
        std::filesystem::create_directories(m_folder);
        m_path = (m_folder / "Lanscout.ini").string();
        Restore();
    }
    ~SampleInFolder() { std::filesystem::remove_all(m_folder); }

    const std::string& Path() const { return m_path; }
    void Restore() const { WriteFile(m_path, m_content); }

private:
    std::filesystem::path m_folder;
    std::string m_path;
    std::string m_content;
};

std::filesystem::path DiskFolder()
{
    return std::filesystem::current_path();
}

const std::filesystem::path kTmpfsFolder = "/dev/shm";

void BM_ReadKey(benchmark::State& state)
{
    const SampleInFolder sample(DiskFolder());
    const std::string section = testsupport::SampleProfileName(testsupport::kLargeProfileCount - 1);
    for (auto _ : state) {
        const ini::IniAccessor accessor(sample.Path());
        benchmark::DoNotOptimize(accessor.ReadString(section, "HostName", ""));
    }
}
BENCHMARK(BM_ReadKey)->Unit(benchmark::kMicrosecond);

void BM_LoadProfile(benchmark::State& state)
{
    const SampleInFolder sample(DiskFolder());
    const std::string section = testsupport::SampleProfileName(testsupport::kLargeProfileCount - 1);
    for (auto _ : state) {
        const ini::IniAccessor accessor(sample.Path());
        benchmark::DoNotOptimize(accessor.ReadString(section, "HostName", ""));
        benchmark::DoNotOptimize(accessor.ReadString(section, "Execute", ""));
        benchmark::DoNotOptimize(accessor.ReadString(section, "Parameters", ""));
        benchmark::DoNotOptimize(accessor.ReadBool(section, "DoIfFound", true));
        benchmark::DoNotOptimize(accessor.ReadBool(section, "OnceAday", false));
        benchmark::DoNotOptimize(accessor.ReadInteger(section, "NumberOfDays", 1));
        benchmark::DoNotOptimize(accessor.ReadString(section, "LastRunDate", ""));
    }
}
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMicrosecond);

void BM_ListSections(benchmark::State& state)
{
    const SampleInFolder sample(DiskFolder());
    for (auto _ : state) {
        const ini::IniAccessor accessor(sample.Path());
        benchmark::DoNotOptimize(accessor.ReadSectionNames());
    }
}
BENCHMARK(BM_ListSections)->Unit(benchmark::kMicrosecond);

void WriteKeyCommit(benchmark::State& state, const std::filesystem::path& folder)
{
    const SampleInFolder sample(folder);
    const std::string section = testsupport::SampleProfileName(testsupport::kLargeProfileCount / 2);
    int round = 0;
    for (auto _ : state) {
        ini::IniAccessor accessor(sample.Path());
        // A different value every time, so every commit really replaces the file.
        accessor.WriteString(section, "LastRunDate", std::to_string(++round));
        accessor.Commit();
    }
}
BENCHMARK_CAPTURE(WriteKeyCommit, disk, DiskFolder())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WriteKeyCommit, tmpfs, kTmpfsFolder)->Unit(benchmark::kMicrosecond);

void SaveProfileCommit(benchmark::State& state, const std::filesystem::path& folder)
{
    const SampleInFolder sample(folder);
    const std::string section = testsupport::SampleProfileName(testsupport::kLargeProfileCount / 2);
    int round = 0;
    for (auto _ : state) {
        ini::IniAccessor accessor(sample.Path());
        ++round;
        accessor.WriteString(section, "HostName", "host-" + std::to_string(round));
        accessor.WriteString(section, "Execute", "/usr/bin/true");
        accessor.WriteString(section, "Parameters", "");
        accessor.WriteBool(section, "DoIfFound", round % 2 == 0);
        accessor.WriteBool(section, "OnceAday", false);
        accessor.WriteInteger(section, "NumberOfDays", round);
        accessor.WriteString(section, "LastRunDate", "12/03/2024");
        accessor.Commit();
    }
}
BENCHMARK_CAPTURE(SaveProfileCommit, disk, DiskFolder())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SaveProfileCommit, tmpfs, kTmpfsFolder)->Unit(benchmark::kMicrosecond);

void EraseSectionCommit(benchmark::State& state, const std::filesystem::path& folder)
{
    const SampleInFolder sample(folder);
    const std::string section = testsupport::SampleProfileName(testsupport::kLargeProfileCount / 2);
    for (auto _ : state) {
        state.PauseTiming();
        sample.Restore();
        state.ResumeTiming();
        ini::IniAccessor accessor(sample.Path());
        accessor.EraseSection(section);
        accessor.Commit();
    }
}
BENCHMARK_CAPTURE(EraseSectionCommit, disk, DiskFolder())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EraseSectionCommit, tmpfs, kTmpfsFolder)->Unit(benchmark::kMicrosecond);

} // namespace
