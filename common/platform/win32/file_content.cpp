#include "common/platform/file_content.h"

#include "common/platform/paths.h"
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

// The new content goes to a new file beside the old one and takes its name in one step.
// ReplaceFile keeps the old file's attributes and access control list on the new one.
bool WriteReplacement(const std::string& path, const std::vector<std::string_view>& pieces,
                      bool exists)
{
    std::string temporary;
    win32::UniqueHandle file = win32::CreateFileBeside(path, ".tmp-", temporary);
    if (!file)
        return false;
    bool written = true;
    for (const std::string_view piece : pieces)
        written = written && win32::WriteWholeBuffer(file.Get(), piece.data(), piece.size());
    written = written && FlushFileBuffers(file.Get()) && file.Close();
    file.Close();
    const bool replaced =
        written
        && (exists ? ReplaceFileA(path.c_str(), temporary.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   : MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH));
    if (!replaced)
        DeleteFileA(temporary.c_str());
    return replaced;
}

} // namespace

bool FileStamp::SameSettledVersion(const FileStamp& other) const
{
    // Two seconds covers the coarsest time stamps in use (FAT).
    constexpr std::int64_t kSettledNs = 2'000'000'000;
    const bool settled = takenNs - std::max(modifiedNs, changedNs) >= kSettledNs;
    return settled && device == other.device && inode == other.inode && size == other.size
           && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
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
                        const std::function<NewContent(std::string current)>& update)
{
    if (path.empty() || FolderOf(path).size() == path.size())
        return false;
    const win32::UniqueHandle lock = LockFor(path);
    if (!lock)
        return false;

    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    std::string current;
    if (exists) {
        // Content we cannot read is never replaced by ours, which would lose it; a read-only
        // file is refused as a write into it would be.
        const win32::UniqueHandle file = win32::OpenDiskFileForReading(path);
        if (!file || (attributes & FILE_ATTRIBUTE_READONLY) != 0
            || !win32::ReadWholeFile(file.Get(), current))
            return false;
    }
    const NewContent replacement = update(std::move(current));
    if (!replacement)
        return true;
    return WriteReplacement(path, *replacement, exists);
}

} // namespace platform
