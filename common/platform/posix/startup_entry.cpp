#include "common/platform/startup_entry.h"

#include "common/platform/files.h"
#include "common/platform/paths.h"
#include "common/platform/posix/file_owner.h"
#include "common/platform/posix/unique_fd.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A hidden name beside the target that no other writer picks: the process id tells processes
// apart and the counter tells the calls of one process apart.
std::string TemporaryNameFor(const std::string& path, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size());
    return folder + "." + name + "." + std::to_string(getpid()) + "." + std::to_string(counter++)
           + "." + std::to_string(attempt) + ".tmp";
}

} // namespace

std::string GetAutostartFolder()
{
    const std::string appData = GetAppDataFolder();
    return appData.empty() ? std::string() : appData + "/autostart";
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

bool WriteFileAtomically(const std::string& path, const std::string& content)
{
    const std::string folder = FolderOf(path);
    if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder))
        return false;

    // A replaced file keeps what the INI writer keeps of it.
    struct stat old
    {
    };
    const bool replacing = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // O_EXCL: a file or symlink that someone placed under the temporary name is never written
    // through; another name is tried instead.
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryNameFor(path, attempt);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    UniqueFd file(fd);
    if (!file)
        return false;

    const bool written = (!replacing || KeepOwnerAndMode(file.Get(), old))
                         && WriteAll(file.Get(), content) && fsync(file.Get()) == 0 && file.Close()
                         && rename(temporary.c_str(), path.c_str()) == 0;
    if (!written)
        unlink(temporary.c_str());
    return written;
}

bool RemoveFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

} // namespace platform
