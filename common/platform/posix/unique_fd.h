#pragma once

#include <unistd.h>

namespace platform {

/// Owns a POSIX file descriptor and closes it when it goes, for the POSIX implementations of
/// this layer and of the network layer.
class UniqueFd
{
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    /// Closes now, so that a failing close (a late write error of some file systems) is seen.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace platform
