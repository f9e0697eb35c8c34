#pragma once

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

/// A small file system of its own mounted on `folder` (made when missing) for as long as the
/// object lives, so a test can fill a disk or make one read-only without touching the
/// machine's. Mounting needs root; Mounted() says whether it worked.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(const std::string& folder, const char* options = "size=256k")
        : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        m_mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    /// Writes one file until the file system has no byte left.
    void Fill() const
    {
        const int fd = open((m_folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        const char byte = 'x';
        while (write(fd, &byte, 1) > 0) {
        }
        close(fd);
    }
    /// Makes the mounted file system read-only, with what it holds.
    bool MakeReadOnly() const
    {
        return mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_folder;
    bool m_mounted = false;
};

} // namespace testsupport
