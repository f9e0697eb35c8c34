#pragma once

#include <functional>
#include <span>
#include <string>

namespace platform {

// File services for data that comes from outside (a download, a file another user could
// reach): nothing here follows a symlink that it did not expect, or writes a file half-way.

/// Creates a new folder under GetTempFolder() that only the current user may enter (mode
/// 0700), named `prefix` followed by random characters, and returns its path ending in "/";
/// empty when it could not be made.
std::string MakePrivateTempFolder(const std::string& prefix);

/// Removes the folder at `path` with everything in it. Symlinks inside are removed, never
/// followed. True when nothing of it is left.
bool RemoveFolderTree(const std::string& path);

/// Reads the whole regular file at `path` into `content`, without following a symlink at its
/// last component and without blocking on a FIFO or device, which are refused. On failure
/// `content` is empty and `error` holds the system's text for the cause.
bool ReadRegularFile(const std::string& path, std::string& content, std::string& error);

/// Reads the regular file at `path` as ReadRegularFile does, but passes it to `consume` piece
/// by piece in file order, so a large file never lies in memory whole. On failure `error`
/// holds the system's text for the cause.
bool ReadRegularFileInPieces(const std::string& path,
                             const std::function<void(std::span<const char>)>& consume,
                             std::string& error);

/// Copies the regular file `source` to `destination` so that the destination is replaced in
/// one step: the copy is written to a new file under a temporary name in the destination's
/// folder, flushed to the disk and renamed over the destination. On failure the old
/// destination stays as it was and no temporary file is left. A symlink at the destination is
/// replaced, not written through.
bool CopyFileReplacing(const std::string& source, const std::string& destination);

enum class CopyResult
{
    Failed,
    Copied,
    /// The destination existed and was kept under the name that the caller gave.
    CopiedKeepingOld,
};

/// CopyFileReplacing, except that an existing destination is not lost: once the copy is on
/// the disk, the old destination is renamed to `oldName` (replacing whatever had that name),
/// and then the copy takes its place. When either rename fails, the old destination stays
/// where it was and no temporary file is left. A folder at the destination is never moved.
CopyResult CopyFileKeepingOld(const std::string& source, const std::string& destination,
                              const std::string& oldName);

} // namespace platform
