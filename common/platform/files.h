#pragma once

#include <string>
#include <string_view>

namespace platform {

/// True when `path` names an existing directory (symlinks followed).
bool DirectoryExists(const std::string& path);

/// True when `pattern` names an existing file that is not a directory (symlinks followed).
/// "*" and "?" in its last component are wildcards ("[" is an ordinary character); then the
/// first entry of the folder that matches decides, "." and ".." counting as the first two
/// entries of any folder but the root, so "dir/*" is not found. In a folder component "*" and
/// "?" are plain characters of the folder's name.
bool FileMatchExists(const std::string& pattern);

/// Creates `path` and every missing parent; true when the directory exists afterwards.
bool ForceDirectories(const std::string& path);

/// Opens `path` for reading and writing, creating it empty when missing, and closes it again;
/// true when that worked. The open never waits, whatever lies at the path.
bool OpenOrCreateFile(const std::string& path);

/// Appends `data` after the last byte of the regular file at `path`, creating the file when
/// it is missing; true when all of it was written. A FIFO, a device or a folder in the file's
/// place is refused at once, without waiting and without a byte written.
bool AppendToFile(const std::string& path, std::string_view data);

} // namespace platform
