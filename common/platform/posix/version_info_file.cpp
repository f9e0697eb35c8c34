#include "common/platform/posix/regular_file.h"
#include "common/platform/posix/unique_fd.h"
#include "common/platform/version_info_input.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

FileVersion ReadFileVersionInfo(const std::string& path)
{
    // A folder has no version, and a FIFO or a device would block or never end.
    struct stat info
    {
    };
    const UniqueFd file(OpenRegularFile(path, O_RDONLY, &info));
    if (!file)
        return version::kNoVersion;
    // The file is read piece by piece where its headers point, never whole, so a large
    // installer costs no more than a small program. A file that shrinks while we read it ends
    // in a short read, which fails the reading.
    const auto readAt = [fd = file.Get()](std::uint64_t offset, std::size_t count,
                                          std::uint8_t* out) {
        while (count > 0) {
            const ssize_t length = pread(fd, out, count, static_cast<off_t>(offset));
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0)
                return false;
            out += length;
            count -= static_cast<std::size_t>(length);
            offset += static_cast<std::uint64_t>(length);
        }
        return true;
    };
    return version::ReadVersion(version::Input(static_cast<std::uint64_t>(info.st_size), readAt));
}

} // namespace platform
