#pragma once

#include <string>

namespace platform {

/// True when `path` names an existing directory (symlinks followed).
bool DirectoryExists(const std::string& path);

/// True when `pattern` names an existing file that is not a directory. "*" and "?" in its last
/// component are wildcards; then the first entry of the folder that matches decides.
bool FileMatchExists(const std::string& pattern);

/// Creates `path` and every missing parent; true when the directory exists afterwards.
bool ForceDirectories(const std::string& path);

/// Opens `path` for reading and writing, creating it empty when missing, and closes it again;
/// true when that worked.
bool OpenOrCreateFile(const std::string& path);

} // namespace platform
