#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    /// True when `other` shows the same file with the same size and times, settled or not.
    /// Only for a version this process wrote itself, which nobody else has had time to change
    /// within the time stamps' granularity.
    bool SameFileAndTimes(const FileStamp& other) const;
};

/// The stamp of the regular file at `path` (symlinks followed); nothing when there is none.
std::optional<FileStamp> StampFile(const std::string& path);

/// The whole content of the regular file at `path`; nothing when it is missing, unreadable or
/// not a regular file. `stamp`, when given, gets the stamp of the version that was read.
std::optional<std::string> ReadFileContent(const std::string& path, FileStamp* stamp = nullptr);

/// True when the regular file at `path` holds exactly the bytes of `pieces` one after another.
/// It is compared a block at a time, never read whole. `stamp`, when given, gets the stamp of
/// the version that was compared.
bool FileHasContent(const std::string& path, const std::vector<std::string_view>& pieces,
                    FileStamp* stamp = nullptr);

/// The content that replaces a file, as pieces written one after another; nothing when the
/// file is to stay as it is.
using NewContent = std::optional<std::vector<std::string_view>>;

/// Whether readers of a file being replaced see only the old or the new version. Where not
/// (Windows replaces a file in more than one step), a reader may find it missing or empty for a
/// moment, so a writer must not replace a file while its own process reads it.
bool ReplacementIsOneStep();

/// How long a writer waits for another writer of the same folder before it gives up.
inline constexpr std::chrono::seconds kReplaceLockWait{10};

/// Replaces the file at `path` (a symlink is followed to its target) with what `update` makes of
/// its current content, as one atomic step under an advisory lock shared with every other
/// writer of that folder. `update` gets the content (empty for a missing file) to keep, and
/// its pieces must stay valid until this returns. The new file keeps the old one's mode,
/// owner (where we may give it) and extended attributes. False when the file cannot be read
/// or replaced, is read-only to us, or the lock stays taken for `kReplaceLockWait`; the old
/// content then stays whole and no temporary file is left.
/// `written`, when given, gets the stamp of the file this call wrote (unchanged when it wrote
/// none).
bool ReplaceFileContent(const std::string& path,
                        const std::function<NewContent(std::string current)>& update,
                        FileStamp* written = nullptr);

enum class KnownReplace
{
    Replaced,    ///< written, or nothing to change
    NotThatFile, ///< the file is no longer the known version; nothing was done
    Failed,      ///< as a false `ReplaceFileContent`
};

/// `ReplaceFileContent` for a caller that holds the file's content in memory as the version
/// `known` (one this process wrote): when the file under the lock still has that stamp,
/// `update` makes the new content and the file is not read at all.
KnownReplace ReplaceKnownFileContent(const std::string& path, const FileStamp& known,
                                     const std::function<NewContent()>& update,
                                     FileStamp* written = nullptr);

} // namespace platform
