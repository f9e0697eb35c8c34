#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The user's log-on entries, which the session starts at every log-on: a desktop entry
// "<name>.desktop" in the autostart folder of a freedesktop session, a value of the current
// user's Run key on Windows. Names match ignoring the case of A to Z, as the registry matches
// its value names.

/// Writes the entry `name` that starts `command` (see `LogonEntryCommand`), replacing one of
/// that name in one step; false when it cannot be written.
bool SetLogonEntry(const std::string& name, const std::string& command);
/// True when an entry of that name exists, whatever it holds.
bool HasLogonEntry(const std::string& name);
/// Deletes every entry of that name; a failed deletion goes unnoticed.
void RemoveLogonEntry(const std::string& name);
/// The program that each entry of that name starts; nothing for an entry whose program cannot
/// be told (unreadable, or without a command).
std::vector<std::optional<std::string>> LogonEntryPrograms(const std::string& name);
/// The command of an entry that starts `executablePath` with the switch "/execute".
std::string LogonEntryCommand(const std::string& executablePath);
/// True when `program` is a full path (for this system) at which no file is found.
bool IsGoneProgram(const std::string& program);

} // namespace platform
