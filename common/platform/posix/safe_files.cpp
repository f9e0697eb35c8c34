#include "common/platform/safe_files.h"

#include "common/platform/paths.h"
#include "common/platform/posix/unique_fd.h"
#include "common/platform/replacement_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kCopyBufferSize = 256 * 1024;

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// Copies until the end of `from`; false on any read or write error.
bool CopyInto(int from, ReplacementFile& to)
{
    std::vector<char> buffer(kCopyBufferSize);
    for (;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!to.Write(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return false;
    }
}

// Opens a regular file for reading without following a symlink at its last component and
// without waiting on a FIFO or a device, which are refused.
int OpenForReading(const std::string& path, struct stat& info, std::string& error)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = ErrorText(errno);
        return -1;
    }
    if (fstat(fd, &info) != 0) {
        error = ErrorText(errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "Not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string MakePrivateTempFolder(const std::string& prefix)
{
    std::string pattern = GetTempFolder() + prefix + "XXXXXX";
    // mkdtemp creates the folder with mode 0700 under a name nobody else has taken.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern + "/";
}

bool RemoveFolderTree(const std::string& path)
{
    std::error_code error;
    // remove_all removes symlinks themselves and does not descend into what they point to.
    std::filesystem::remove_all(path, error);
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool ReadRegularFile(const std::string& path, std::string& content, std::string& error)
{
    content.clear();
    struct stat info
    {
    };
    const UniqueFd fd(OpenForReading(path, info, error));
    if (!fd)
        return false;
    // The size read at the open is what is taken; a file that grows meanwhile is cut there.
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t used = 0;
    while (used < content.size()) {
        const ssize_t got = read(fd.Get(), content.data() + used, content.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = ErrorText(errno);
            content.clear();
            return false;
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    content.resize(used);
    return true;
}

bool ReadRegularFileInPieces(const std::string& path,
                             const std::function<void(std::span<const char>)>& consume,
                             std::string& error)
{
    struct stat info
    {
    };
    const UniqueFd fd(OpenForReading(path, info, error));
    if (!fd)
        return false;
    std::vector<char> buffer(kCopyBufferSize);
    for (;;) {
        const ssize_t got = read(fd.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = ErrorText(errno);
            return false;
        }
        if (got == 0)
            return true;
        consume(std::span<const char>(buffer.data(), static_cast<std::size_t>(got)));
    }
}

bool CopyFileReplacing(const std::string& source, const std::string& destination)
{
    return CopyFileKeepingOld(source, destination, {}) != CopyResult::Failed;
}

CopyResult CopyFileKeepingOld(const std::string& source, const std::string& destination,
                              const std::string& oldName)
{
    struct stat info
    {
    };
    std::string ignored;
    const UniqueFd from(OpenForReading(source, info, ignored));
    if (!from)
        return CopyResult::Failed;
    // The copy is on the disk before it takes the old file's name, or a crash could leave an
    // empty file where the old one was; sealed before the old file moves, so the old name
    // stays free only for the two renames.
    ReplacementFile copy(destination, ".part-", info.st_mode & 0777);
    if (!copy || !CopyInto(from.Get(), copy) || !copy.Seal())
        return CopyResult::Failed;

    bool keptOld = false;
    if (!oldName.empty()) {
        struct stat old
        {
        };
        if (lstat(destination.c_str(), &old) == 0) {
            // A folder of that name is the user's, not an earlier download: it stays.
            if (S_ISDIR(old.st_mode) || rename(destination.c_str(), oldName.c_str()) != 0)
                return CopyResult::Failed;
            keptOld = true;
        } else if (errno != ENOENT) {
            return CopyResult::Failed;
        }
    }
    if (!copy.Commit()) {
        // The old file goes back to its name, so a failed save leaves it where it was.
        if (keptOld)
            rename(oldName.c_str(), destination.c_str());
        return CopyResult::Failed;
    }
    return keptOld ? CopyResult::CopiedKeepingOld : CopyResult::Copied;
}

} // namespace platform
