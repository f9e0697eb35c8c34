// A program for the launch tests to start: it writes what it was given and what it runs in
// (arguments, working folder, session, standard streams, inherited descriptors) into the file
// named by $LAUNCH_MARKER, renamed into place at the end so a reader never sees half of it.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDevNull(int fd)
{
    struct stat stream
    {
    };
    struct stat null
    {
    };
    return fstat(fd, &stream) == 0 && stat("/dev/null", &null) == 0
           && stream.st_rdev == null.st_rdev && S_ISCHR(stream.st_mode);
}

std::string InheritedDescriptors()
{
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return "unknown";
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd > 2 && fd != dirfd(dir))
            list += std::to_string(fd) + " ";
    }
    closedir(dir);
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    const char* marker = std::getenv("LAUNCH_MARKER");
    if (!marker)
        return 2;
    // Listed before the record is opened, which would be one more descriptor.
    const std::string descriptors = InheritedDescriptors();
    const std::string partial = std::string(marker) + ".part";
    FILE* out = std::fopen(partial.c_str(), "w");
    if (!out)
        return 3;
    char cwd[4096] = {};
    const char* terminal = std::getenv("LAUNCH_VIA_TERMINAL");
    std::fprintf(out, "cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    std::fprintf(out, "pid=%d\nsid=%d\n", static_cast<int>(getpid()), static_cast<int>(getsid(0)));
    std::fprintf(out, "stdin=%s\n", IsDevNull(0) ? "null" : "other");
    std::fprintf(out, "stdout=%s\n", IsDevNull(1) ? "null" : "other");
    std::fprintf(out, "fds=%s\n", descriptors.c_str());
    std::fprintf(out, "terminal=%s\n", terminal ? terminal : "");
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "arg=%s\n", argv[i]);
    std::fclose(out);
    return std::rename(partial.c_str(), marker) == 0 ? 0 : 4;
}
