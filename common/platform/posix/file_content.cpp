#include "common/platform/file_content.h"

#include "common/platform/posix/file_owner.h"
#include "common/platform/posix/unique_fd.h"
#include "common/platform/replacement_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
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

// The infix of the hidden names that replacements take while they are written.
constexpr const char* kTemporaryInfix = ".tmp-";

// Access control lists and security labels are extended attributes, so without them a file
// that was shared with a group, or hidden from one, would change hands at the first write. A
// name the new file may not take (one that only the system sets) is left out, as the owner is
// for a user who may not give a file away.
void CopyExtendedAttributes(int from, int to)
{
    const ssize_t listed = flistxattr(from, nullptr, 0);
    if (listed <= 0)
        return;
    std::string names(static_cast<std::size_t>(listed), '\0');
    const ssize_t got = flistxattr(from, names.data(), names.size());
    if (got <= 0)
        return;
    names.resize(static_cast<std::size_t>(got));
    for (std::size_t start = 0; start < names.size();) {
        const std::string name(names.c_str() + start);
        start += name.size() + 1;
        const ssize_t size = fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0)
            continue;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = fgetxattr(from, name.c_str(), value.data(), value.size());
        if (read >= 0)
            (void)!fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0);
    }
}

struct OldFile
{
    int fd;
    struct stat info;
};

FileStamp MakeStamp(const struct stat& info, std::int64_t takenNs);
std::int64_t WallClockNs();

// Writes `content` into a new file beside `target` and renames it over `target`; on any failure
// the new file is removed and `target` is untouched.
bool WriteReplacement(const std::string& target, const std::vector<std::string_view>& content,
                      const OldFile* old, FileStamp* written)
{
    ReplacementFile file(target, kTemporaryInfix);
    if (!file)
        return false;
    bool ok = true;
    if (old != nullptr) {
        ok = KeepOwnerAndMode(file.Descriptor(), old->info);
        CopyExtendedAttributes(old->fd, file.Descriptor());
    }
    if (!ok || !file.Write(content) || !file.Commit())
        return false;
    // Taken from our own descriptor after the rename (which sets the change time), so it is
    // the stamp of the file we put there even if someone replaces it right away.
    struct stat info
    {
    };
    if (written != nullptr && fstat(file.Descriptor(), &info) == 0)
        *written = MakeStamp(info, WallClockNs());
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

enum class FolderLock
{
    Taken,
    Unsupported,
    Busy
};

// Waits for the lock that every writer of the folder takes, at most `kReplaceLockWait`: a
// writer that froze while it held the lock must not stall every later write for good.
FolderLock LockFolder(int folder)
{
    const auto deadline = std::chrono::steady_clock::now() + kReplaceLockWait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (flock(folder, LOCK_EX | LOCK_NB) == 0)
            return FolderLock::Taken;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return FolderLock::Unsupported;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return FolderLock::Busy;
        // Short at first, so a lock held for one quick write costs little; then at most 50 ms
        // between tries, so a long wait does not spin.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

bool FileStamp::SameFileAndTimes(const FileStamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size
           && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

bool FileStamp::SameSettledVersion(const FileStamp& other) const
{
    // Two seconds covers the coarsest time stamps in use (FAT) and the kernel's coarse clock.
    constexpr std::int64_t kSettledNs = 2'000'000'000;
    const bool settled = takenNs - std::max(modifiedNs, changedNs) >= kSettledNs;
    return settled && SameFileAndTimes(other);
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

bool FileHasContent(const std::string& path, const std::vector<std::string_view>& pieces,
                    FileStamp* stamp)
{
    if (path.empty())
        return false;
    const std::int64_t takenNs = WallClockNs();
    UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info
    {
    };
    if (!file || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::size_t total = 0;
    for (const std::string_view piece : pieces)
        total += piece.size();
    if (static_cast<std::uint64_t>(info.st_size) != total)
        return false;

    char block[64 * 1024];
    std::size_t piece = 0;
    std::size_t within = 0;
    for (;;) {
        const ssize_t got = read(file.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            while (piece < pieces.size() && within == pieces[piece].size()) {
                ++piece;
                within = 0;
            }
            if (piece == pieces.size())
                return false; // the file grew while it was read
            const std::size_t count =
                std::min(static_cast<std::size_t>(got) - at, pieces[piece].size() - within);
            if (std::memcmp(block + at, pieces[piece].data() + within, count) != 0)
                return false;
            at += count;
            within += count;
        }
    }
    while (piece < pieces.size() && within == pieces[piece].size()) {
        ++piece;
        within = 0;
    }
    if (piece != pieces.size())
        return false; // the file shrank while it was read
    if (stamp != nullptr)
        *stamp = MakeStamp(info, takenNs);
    return true;
}

namespace {

// Both ways of replacing a file: with `known` set, the file under the lock is read only when it
// is not that version, and then nothing is done.
KnownReplace Replace(const std::string& path, const FileStamp* known,
                     const std::function<NewContent(std::string current)>* update,
                     const std::function<NewContent()>* updateKnown, FileStamp* written)
{
    if (path.empty())
        return KnownReplace::Failed;
    const std::optional<std::string> target = ResolveTarget(path);
    if (!target)
        return KnownReplace::Failed;
    const std::string name = NameOf(*target);
    if (name.empty())
        return KnownReplace::Failed;

    // The lock is held on the folder, not on the file: the rename puts a new file in the old
    // one's place, so a writer waiting on the old file's lock would then read and replace a
    // file that is no longer there, and a separate lock file would stay behind in the user's
    // folder for good. The lock ends when the folder is closed.
    UniqueFd folder(open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return KnownReplace::Failed;
    // A file system without flock on folders (NFS emulates it with record locks, which need a
    // file open for writing) still gets the atomic replacement, only not the exclusion.
    const FolderLock lock = LockFolder(folder.Get());
    if (lock == FolderLock::Busy)
        return KnownReplace::Failed;
    if (lock == FolderLock::Taken)
        RemoveAbandonedTemporaries(folder.Get(), name);

    // Open until the replacement is written, which takes its extended attributes from it.
    UniqueFd file(
        openat(folder.Get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!file && errno != ENOENT)
        return KnownReplace::Failed;
    OldFile old{file.Get(), {}};
    if (file && (fstat(file.Get(), &old.info) != 0 || !S_ISREG(old.info.st_mode)))
        return KnownReplace::Failed;

    NewContent replacement;
    if (known != nullptr) {
        if (!file || !known->SameFileAndTimes(MakeStamp(old.info, 0)))
            return KnownReplace::NotThatFile;
        replacement = (*updateKnown)();
    } else {
        std::string current;
        // Content we cannot read is never replaced by ours, which would lose it.
        if (file && !ReadAll(file.Get(), static_cast<std::size_t>(old.info.st_size), current))
            return KnownReplace::Failed;
        replacement = (*update)(std::move(current));
    }
    if (!replacement)
        return KnownReplace::Replaced;
    // The rename needs only the folder's permission; a file that is read-only to us is refused
    // all the same, as a write into it would be.
    if (file && faccessat(folder.Get(), name.c_str(), W_OK, AT_EACCESS) != 0)
        return KnownReplace::Failed;
    return WriteReplacement(*target, *replacement, file ? &old : nullptr, written)
               ? KnownReplace::Replaced
               : KnownReplace::Failed;
}

} // namespace

bool ReplaceFileContent(const std::string& path,
                        const std::function<NewContent(std::string current)>& update,
                        FileStamp* written)
{
    return Replace(path, nullptr, &update, nullptr, written) == KnownReplace::Replaced;
}

KnownReplace ReplaceKnownFileContent(const std::string& path, const FileStamp& known,
                                     const std::function<NewContent()>& update, FileStamp* written)
{
    return Replace(path, &known, nullptr, &update, written);
}

bool ReplacementIsOneStep()
{
    // A rename over the old file is one step for every reader.
    return true;
}

} // namespace platform
