#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

/// What tells one version of a file from another without reading it.
struct FileStamp
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    /// The wall clock just before the stamp was taken.
    std::int64_t takenNs = 0;

    /// True when `other` is the same version of the file. Only a settled stamp can say so:
    /// a file changed within the granularity of its time stamps (a few milliseconds, two
    /// seconds on some file systems) can change again without its stamp changing.
    bool SameSettledVersion(const FileStamp& other) const;
};

/// The stamp of the regular file at `path` (symlinks followed); nothing when there is none.
std::optional<FileStamp> StampFile(const std::string& path);

/// The whole content of the regular file at `path`; nothing when it is missing, unreadable or
/// not a regular file. `stamp`, when given, gets the stamp of the version that was read.
std::optional<std::string> ReadFileContent(const std::string& path, FileStamp* stamp = nullptr);

/// Replaces the file at `path` (a symlink is followed to its target) with what `update` makes of
/// its current content, as one atomic step under an advisory lock shared with every other
/// writer of that folder. Nothing is written when the content stays the same. False when the
/// file cannot be read or replaced, or is read-only to us; the old content then stays whole
/// and no temporary file is left.
bool ReplaceFileContent(const std::string& path,
                        const std::function<std::string(const std::string& current)>& update);

} // namespace platform
