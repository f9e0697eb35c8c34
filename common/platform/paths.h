#pragma once

#include <string>

namespace platform {

/// The per-user application-data folder without a trailing "/": $XDG_CONFIG_HOME when it is
/// an absolute path, else $HOME/.config, else the account's home folder + "/.config"; empty
/// when none is known.
std::string GetAppDataFolder();

/// The temporary folder ($TMPDIR, else /tmp), always ending in "/". Not created or checked.
std::string GetTempFolder();

/// Full path of the running program's executable; empty when it cannot be read.
std::string GetExecutablePath();

/// The file name of the program `name` as this system names programs: "freshen" on Linux,
/// "freshen.exe" on Windows.
std::string ExecutableFileName(const std::string& name);

/// Everything up to and including the last "/" of `path`; empty when it has none.
std::string FolderOf(const std::string& path);

} // namespace platform
