#include "common/platform/file_content.h"

#include "common/platform/paths.h"
#include "common/platform/replacement_file.h"
#include "common/platform/win32/handle.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace platform {

namespace {

// File times count 100 ns steps from 1601; the stamp keeps nanoseconds since 1970, as the
// other platforms do.
std::int64_t Nanoseconds(const FILETIME& time)
{
    constexpr std::int64_t kStepsFrom1601To1970 = 116'444'736'000'000'000LL;
    ULARGE_INTEGER steps;
    steps.LowPart = time.dwLowDateTime;
    steps.HighPart = time.dwHighDateTime;
    return (static_cast<std::int64_t>(steps.QuadPart) - kStepsFrom1601To1970) * 100;
}

std::int64_t WallClockNs()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return Nanoseconds(now);
}

// The volume and the file index tell one file from another as device and inode do; Windows
// keeps no change time apart from the write time.
std::optional<FileStamp> StampOf(HANDLE file, std::int64_t takenNs)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return std::nullopt;
    FileStamp stamp;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modifiedNs = Nanoseconds(info.ftLastWriteTime);
    stamp.changedNs = stamp.modifiedNs;
    stamp.takenNs = takenNs;
    return stamp;
}

bool Matches(HANDLE file, const std::vector<std::string_view>& pieces)
{
    std::string content;
    if (!win32::ReadWholeFile(file, content))
        return false;
    std::size_t at = 0;
    for (const std::string_view piece : pieces) {
        if (content.size() - at < piece.size()
            || std::memcmp(content.data() + at, piece.data(), piece.size()) != 0)
            return false;
        at += piece.size();
    }
    return at == content.size();
}

// The lock that every writer of the file takes, on a hidden file of its own beside it: a lock
// on the file itself would stay with the old file when the new one takes its name. Waits at
// most `kReplaceLockWait`, so a writer that froze while holding it stalls no later write for
// good.
win32::UniqueHandle LockFor(const std::string& path)
{
    const std::string lockPath =
        FolderOf(path) + "." + path.substr(FolderOf(path).size()) + ".lock";
    win32::UniqueHandle lock(CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!lock)
        return lock;
    const auto deadline = std::chrono::steady_clock::now() + kReplaceLockWait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(lock.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &whole))
            return lock;
        const auto now = std::chrono::steady_clock::now();
        if (GetLastError() != ERROR_LOCK_VIOLATION || now >= deadline)
            return win32::UniqueHandle();
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// The new content goes to a new file beside the old one and takes its name in one step, with
// the old one's attributes and access control list.
bool WriteReplacement(const std::string& path, const std::vector<std::string_view>& pieces)
{
    ReplacementFile file(path, ".tmp-");
    return file && file.Write(pieces) && file.Commit();
}

// One replacement under the lock: of the content read now (`update`), or of the version this
// process knows (`updateKnown`, only while the file still has the stamp `known`).
KnownReplace Replace(const std::string& path, const FileStamp* known,
                     const std::function<NewContent(std::string current)>* update,
                     const std::function<NewContent()>* updateKnown, FileStamp* written)
{
    if (path.empty() || FolderOf(path).size() == path.size())
        return KnownReplace::Failed;
    const win32::UniqueHandle lock = LockFor(path);
    if (!lock)
        return KnownReplace::Failed;

    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        return KnownReplace::Failed;
    win32::UniqueHandle file = exists ? win32::OpenDiskFileForReading(path) : win32::UniqueHandle();
    if (exists && !file)
        return KnownReplace::Failed;

    NewContent replacement;
    if (known != nullptr) {
        const auto stamp = exists ? StampOf(file.Get(), 0) : std::nullopt;
        if (!stamp || !known->SameFileAndTimes(*stamp))
            return KnownReplace::NotThatFile;
        replacement = (*updateKnown)();
    } else {
        std::string current;
        // Content we cannot read is never replaced by ours, which would lose it.
        if (exists && !win32::ReadWholeFile(file.Get(), current))
            return KnownReplace::Failed;
        replacement = (*update)(std::move(current));
    }
    if (!replacement)
        return KnownReplace::Replaced;
    // A read-only file is refused, as a write into it would be.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return KnownReplace::Failed;
    // Closed first, so the replacement never waits on a handle of our own.
    file.Close();
    if (!WriteReplacement(path, *replacement))
        return KnownReplace::Failed;
    if (written != nullptr) {
        if (const auto stamp = StampFile(path))
            *written = *stamp;
    }
    return KnownReplace::Replaced;
}

} // namespace

bool FileStamp::SameFileAndTimes(const FileStamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size
           && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

bool FileStamp::SameSettledVersion(const FileStamp& other) const
{
    // Two seconds covers the coarsest time stamps in use (FAT).
    constexpr std::int64_t kSettledNs = 2'000'000'000;
    const bool settled = takenNs - std::max(modifiedNs, changedNs) >= kSettledNs;
    return settled && SameFileAndTimes(other);
}

std::optional<FileStamp> StampFile(const std::string& path)
{
    const std::int64_t takenNs = WallClockNs();
    if (path.empty())
        return std::nullopt;
    const win32::UniqueHandle file = win32::OpenDiskFileForReading(path);
    if (!file)
        return std::nullopt;
    return StampOf(file.Get(), takenNs);
}

std::optional<std::string> ReadFileContent(const std::string& path, FileStamp* stamp)
{
    if (path.empty())
        return std::nullopt;
    // Taken before the stamp, so a change during the read cannot pass for settled.
    const std::int64_t takenNs = WallClockNs();
    const win32::UniqueHandle file = win32::OpenDiskFileForReading(path);
    std::string content;
    if (!file || !win32::ReadWholeFile(file.Get(), content))
        return std::nullopt;
    if (stamp != nullptr) {
        const auto taken = StampOf(file.Get(), takenNs);
        if (!taken)
            return std::nullopt;
        *stamp = *taken;
    }
    return content;
}

bool FileHasContent(const std::string& path, const std::vector<std::string_view>& pieces,
                    FileStamp* stamp)
{
    if (path.empty())
        return false;
    const std::int64_t takenNs = WallClockNs();
    const win32::UniqueHandle file = win32::OpenDiskFileForReading(path);
    if (!file)
        return false;
    const auto taken = StampOf(file.Get(), takenNs);
    std::size_t total = 0;
    for (const std::string_view piece : pieces)
        total += piece.size();
    if (!taken || taken->size != total || !Matches(file.Get(), pieces))
        return false;
    if (stamp != nullptr)
        *stamp = *taken;
    return true;
}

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
    // ReplaceFile moves the old file away before it moves the new one in.
    return false;
}

} // namespace platform
