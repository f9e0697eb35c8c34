#pragma once

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

/// True when the open descriptor is a regular file. Only the type is asked for: once a
/// file's times have been read, the kernel gives the next write a fine-grained time stamp and
/// so an inode update of its own, which an appender that looks at every line would pay for
/// each of them.
inline bool IsRegularFile(int fd)
{
    struct statx status
    {
    };
    return statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &status) == 0
           && (status.stx_mask & STATX_TYPE) != 0 && S_ISREG(status.stx_mode);
}

/// Opens `path` with `flags` and keeps it only when it is a regular file; the descriptor, for
/// the caller to own, or -1. The open never waits, so a FIFO or a device in the file's place
/// cannot hang it, and the type is judged on the open descriptor, so nothing put in the
/// file's place after a look at the name gets through. `info`, when given, gets the status.
inline int OpenRegularFile(const std::string& path, int flags, struct stat* info = nullptr,
                           mode_t mode = 0666)
{
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    const bool regular =
        info != nullptr ? fstat(fd, info) == 0 && S_ISREG(info->st_mode) : IsRegularFile(fd);
    if (!regular) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace platform
