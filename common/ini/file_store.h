#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ini {

/// The whole content of the regular file at `path`; nothing when it is missing, unreadable or
/// not a regular file.
std::optional<std::string> ReadFileContent(const std::string& path);

/// Replaces the file at `path` (a symlink is followed to its target) with what `update` makes of
/// its current content, as one atomic step under an advisory lock shared with every other
/// writer of that folder. Nothing is written when the content stays the same. Throws
/// `WriteError` ("Unable to write to <path>") when the file cannot be read or replaced; the old
/// content then stays whole and no temporary file is left.
void ReplaceFileContent(const std::string& path,
                        const std::function<std::string(const std::string& current)>& update);

} // namespace ini
