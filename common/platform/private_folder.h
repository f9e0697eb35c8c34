#pragma once

#include <string>

namespace platform {

/// Creates a new folder under GetTempFolder() that only the current user may enter (mode
/// 0700), named `prefix` followed by random characters, and returns its path ending in "/";
/// empty when it could not be made.
std::string MakePrivateTempFolder(const std::string& prefix);

/// Removes the folder at `path` with everything in it. Symlinks inside are removed, never
/// followed. True when nothing of it is left.
bool RemoveFolderTree(const std::string& path);

} // namespace platform
