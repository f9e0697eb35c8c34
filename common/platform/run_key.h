#pragma once

#include <optional>
#include <string>

namespace platform {

// The current user's log-on programs on Windows: the values of the key
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run. Value names match ignoring
// letter case, as the registry matches them.

/// Sets the value `name` to the command line `command`; false when it could not be written.
bool SetRunValue(const std::string& name, const std::string& command);
/// True when the key holds a value of that name, whatever its data.
bool HasRunValue(const std::string& name);
/// The command line of the value `name` when it is a string value; nothing when there is no
/// such value or it holds another type.
std::optional<std::string> ReadRunValue(const std::string& name);
/// Deletes the value; false when it could not be deleted.
bool DeleteRunValue(const std::string& name);

} // namespace platform
