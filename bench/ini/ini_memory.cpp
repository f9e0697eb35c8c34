// Peak memory of one INI operation on a large file, each in a process of its own:
//   ini_memory make <path> <megabytes>   writes a Lanscout.ini of profiles of that size
//   ini_memory none <path>               the program's own footprint, for reference
//   ini_memory read <path>               one accessor that reads a profile's seven keys
//   ini_memory list <path>               one accessor that lists the sections
//   ini_memory write <path>              one accessor that writes a key and commits
// Each prints its peak resident set in kilobytes (getrusage); memory.sh compares them.
#include "common/ini/ini_accessor.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

std::string ProfileName(long i)
{
    return "Profile " + std::to_string(i);
}

long ProfileCount(const std::string& path)
{
    return ini::IniAccessor(path).ReadInteger("settings", "Profiles", 0);
}

int Make(const std::string& path, long megabytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 1;
    const long target = megabytes * 1024 * 1024;
    long written = 0;
    long count = 0;
    std::string block;
    while (written < target) {
        const std::string n = std::to_string(count);
        block = "[" + ProfileName(count) + "]\nHostName=host-" + n + ".lan\nExecute=/opt/run-" + n
                + ".sh\nParameters=--quiet --id " + n
                + "\nDoIfFound=1\nOnceAday=0\nNumberOfDays=1\nLastRunDate=01/02/24\n";
        std::fwrite(block.data(), 1, block.size(), file);
        written += static_cast<long>(block.size());
        ++count;
    }
    // The count goes last, so the read and write benchmarks know the last profile's name.
    const std::string settings = "[settings]\nProfiles=" + std::to_string(count) + "\n";
    std::fwrite(settings.data(), 1, settings.size(), file);
    return std::fclose(file) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ini_memory make|none|read|list|write <path> [megabytes]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string path = argv[2];
    if (mode == "make")
        return Make(path, argc > 3 ? std::atol(argv[3]) : 100);

    if (mode == "read") {
        const ini::IniAccessor accessor(path);
        const std::string section =
            ProfileName(accessor.ReadInteger("settings", "Profiles", 1) - 1);
        for (const char* key : {"HostName", "Execute", "Parameters", "DoIfFound", "OnceAday",
                                "NumberOfDays", "LastRunDate"})
            std::fprintf(stderr, "%s=%s\n", key, accessor.ReadString(section, key, "").c_str());
    } else if (mode == "list") {
        std::fprintf(stderr, "%zu sections listed\n",
                     ini::IniAccessor(path).ReadSectionNames().size());
    } else if (mode == "write") {
        const long middle = ProfileCount(path) / 2;
        ini::IniAccessor accessor(path);
        accessor.WriteString(ProfileName(middle), "LastRunDate", "12/31/99");
        accessor.Commit();
    } else if (mode != "none") {
        return 2;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
