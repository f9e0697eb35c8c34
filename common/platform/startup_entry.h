#pragma once

#include <string>
#include <vector>

namespace platform {

/// The folder of the user's log-on entries: "autostart" in the application-data folder
/// (so $XDG_CONFIG_HOME/autostart); empty when no application-data folder is known.
std::string GetAutostartFolder();

/// The names of the entries of `folder`, without "." and ".."; empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);

/// Makes `content` the whole of the file `path`, creating its folder when missing. The content
/// goes to a temporary file in the same folder, is synced to the disk and then renamed over
/// `path`, so a reader sees either the old file or the whole new one. False when any step
/// fails; then `path` is as it was and no temporary file is left.
bool WriteFileAtomically(const std::string& path, const std::string& content);

/// Deletes the file `path`; false when it could not be deleted.
bool RemoveFile(const std::string& path);

} // namespace platform
