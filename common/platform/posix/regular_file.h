#pragma once

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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
    struct stat status
    {
    };
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    if (info != nullptr)
        *info = status;
    return fd;
}

} // namespace platform
