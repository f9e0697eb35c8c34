#include "common/platform/file_content.h"

#include "common/platform/posix/unique_fd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool ReadAll(int fd, std::size_t sizeHint, std::string& out)
{
    // One byte more than the expected size, so the read that meets the end needs no regrowth.
    out.resize(sizeHint + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size())
            out.resize(out.size() * 2);
        const ssize_t got = read(fd, out.data() + used, out.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    out.resize(used);
    return true;
}

bool WriteAll(int fd, const std::string& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = write(fd, content.data() + done, content.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// The file a symlink leads to, so the replacement lands there and the link stays a link. A
// missing final target is the file to create (a dangling link is filled, not replaced).
std::optional<std::string> ResolveTarget(std::string path)
{
    // As many hops as the kernel itself allows before it reports a loop.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info
        {
        };
        if (lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(info.st_mode))
            return path;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size())
            return std::nullopt;
        link.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = (link.front() == '/' || slash == std::string::npos)
                   ? link
                   : path.substr(0, slash + 1) + link;
    }
    return std::nullopt;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name no other writer picks: the process id tells processes apart, the counter the writes of
// one process, the clock a reused process id.
constexpr const char* kTemporaryInfix = ".tmp-";

std::string TemporaryName(const std::string& name)
{
    static std::atomic<unsigned> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%s%ld-%u-%lx", kTemporaryInfix,
                  static_cast<long>(getpid()), counter.fetch_add(1),
                  static_cast<unsigned long>(now.tv_nsec));
    return "." + name + suffix;
}

// Writes `content` into a new file of the folder and renames it over `name`; on any failure the
// new file is removed and `name` is untouched.
bool WriteReplacement(int folder, const std::string& name, const std::string& content,
                      const struct stat* old)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(name);
        fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    UniqueFd file(fd);
    if (!file)
        return false;

    bool ok = true;
    if (old != nullptr) {
        // Root rewriting a user's file must not leave it owned by root, or the user's own
        // next write would be refused. Others cannot give a file away; they keep the mode only.
        if (old->st_uid != geteuid() || old->st_gid != getegid())
            (void)!fchown(file.Get(), old->st_uid, old->st_gid);
        // Before the content goes in, so a private file is never readable by others.
        ok = fchmod(file.Get(), old->st_mode & 07777) == 0;
    }
    // The data and the size must be on the disk before the rename makes them the file; its
    // times need not be, and leaving them out shortens the wait by a quarter.
    ok = ok && WriteAll(file.Get(), content) && fdatasync(file.Get()) == 0;
    ok = file.Close() && ok;
    ok = ok && renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
    if (!ok) {
        unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    // The folder is not synced: the data is on the disk before the rename, so even a power cut
    // leaves the old or the new content, never a mix. Only the newest write may be lost then,
    // which costs a profile one more run, and the wait would make every save slower by a third.
    return true;
}

std::int64_t Nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileStamp MakeStamp(const struct stat& info, std::int64_t takenNs)
{
    FileStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs = Nanoseconds(info.st_mtim);
    stamp.changedNs = Nanoseconds(info.st_ctim);
    stamp.takenNs = takenNs;
    return stamp;
}

std::int64_t WallClockNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// A writer killed between writing its temporary file and the rename leaves that file behind.
// Temporary files exist only while their writer holds the folder's lock, so any that the lock's
// holder finds belong to nobody.
void RemoveAbandonedTemporaries(int folder, const std::string& name)
{
    const int listing = dup(folder);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0)
            close(listing);
        return;
    }
    const std::string prefix = "." + name + kTemporaryInfix;
    while (const dirent* entry = readdir(entries)) {
        if (std::string_view(entry->d_name).starts_with(prefix))
            unlinkat(folder, entry->d_name, 0);
    }
    closedir(entries);
}

} // namespace

bool FileStamp::SameSettledVersion(const FileStamp& other) const
{
    // Two seconds covers the coarsest time stamps in use (FAT) and the kernel's coarse clock.
    constexpr std::int64_t kSettledNs = 2'000'000'000;
    const bool settled = takenNs - std::max(modifiedNs, changedNs) >= kSettledNs;
    return settled && device == other.device && inode == other.inode && size == other.size
           && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

std::optional<FileStamp> StampFile(const std::string& path)
{
    const std::int64_t takenNs = WallClockNs();
    struct stat info
    {
    };
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return MakeStamp(info, takenNs);
}

std::optional<std::string> ReadFileContent(const std::string& path, FileStamp* stamp)
{
    if (path.empty())
        return std::nullopt;
    // Taken before the stamp, so a change during the read cannot pass for settled.
    const std::int64_t takenNs = WallClockNs();
    // O_NONBLOCK, so that a FIFO in the file's place cannot hang the open; it is then refused
    // as not a regular file.
    UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info
    {
    };
    if (!file || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string content;
    if (!ReadAll(file.Get(), static_cast<std::size_t>(info.st_size), content))
        return std::nullopt;
    if (stamp != nullptr)
        *stamp = MakeStamp(info, takenNs);
    return content;
}

bool ReplaceFileContent(const std::string& path,
                        const std::function<std::string(const std::string& current)>& update)
{
    if (path.empty())
        return false;
    const std::optional<std::string> target = ResolveTarget(path);
    if (!target)
        return false;
    const std::string name = NameOf(*target);
    if (name.empty())
        return false;

    // The lock is held on the folder, not on the file: the rename puts a new file in the old
    // one's place, so a writer waiting on the old file's lock would then read and replace a
    // file that is no longer there, and a separate lock file would stay behind in the user's
    // folder for good. The lock ends when the folder is closed.
    UniqueFd folder(open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return false;
    int locked = 0;
    do
        locked = flock(folder.Get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked == 0)
        RemoveAbandonedTemporaries(folder.Get(), name);
    // A file system without flock on folders (NFS emulates it with record locks, which need a
    // file open for writing) still gets the atomic replacement, only not the exclusion.

    std::string current;
    struct stat info
    {
    };
    bool exists = false;
    {
        UniqueFd file(
            openat(folder.Get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
        if (!file && errno != ENOENT)
            return false;
        if (file) {
            exists = true;
            // Content we cannot read is never replaced by ours, which would lose it.
            if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)
                || !ReadAll(file.Get(), static_cast<std::size_t>(info.st_size), current))
                return false;
        }
    }

    const std::string replacement = update(current);
    if (replacement == current)
        return true;
    // The rename needs only the folder's permission; a file that is read-only to us is refused
    // all the same, as a write into it would be.
    if (exists && faccessat(folder.Get(), name.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    return WriteReplacement(folder.Get(), name, replacement, exists ? &info : nullptr);
}

} // namespace platform
