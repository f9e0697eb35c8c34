#pragma once

#include "lsc/core/ini_rec.h"

#include <optional>
#include <string>

namespace lsc {

/// The program's log-on entry (`platform::SetLogonEntry` and the others say where each system
/// keeps it), which the session starts at every log-on. Names match ignoring the case of A to Z.

/// Writes the entry `name` with the command line `command` (an Exec value, see
/// `StartupEntryCommand`), replacing one of that name in one step. Throws `ini::WriteError` with
/// the message "Failed to set data for '<name>'" when the file cannot be written.
void AddStartupEntry(const std::string& name, const std::string& command);
/// True when an entry of that name exists, whatever its content.
bool HasStartupEntry(const std::string& name);
/// Deletes every entry of that name; a failed deletion goes unnoticed.
void RemoveStartupEntry(const std::string& name);
/// True when the entry `name` exists and every entry of that name starts a program, named by
/// its full path, that is no longer there, so that the log-on starts nothing. An entry whose
/// program cannot be told from outside (a name looked up in the search path, a relative path,
/// no command at all) counts as one whose program is there.
bool StartupEntryProgramIsGone(const std::string& name);
/// Adds the entry "Lanscout" when `LoadWithWindows` is on and there is none, or when the
/// program it starts is gone; removes it when the option is off and there is one. An entry
/// whose program is there stays as it is, whatever its content.
void SyncStartupEntry(const SettingsHalf& settings);

/// The entry's command line: the quoted executable, then "/execute".
std::string StartupEntryCommand(const std::string& executablePath);

} // namespace lsc
