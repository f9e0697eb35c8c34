#pragma once

#include "lsc/core/ini_rec.h"

#include <string>

namespace lsc {

/// The log-on entry of the desktop: a file "<name>.desktop" in the user's autostart folder,
/// whose command the session starts at every log-on. Names match ignoring the case of A to Z.

/// Writes the entry `name` with the command line `command` (an Exec value, see
/// `StartupEntryCommand`), replacing one of that name. Throws `ini::WriteError` with the
/// message "Failed to set data for '<name>'" when the file cannot be written.
void AddStartupEntry(const std::string& name, const std::string& command);
/// True when the autostart folder holds an entry of that name, whatever its content.
bool HasStartupEntry(const std::string& name);
/// Deletes every entry of that name; a failed deletion goes unnoticed.
void RemoveStartupEntry(const std::string& name);
/// Adds the entry "Lanscout" when `LoadWithWindows` is on and there is none, and removes it when
/// it is off and there is one. An entry that exists stays as it is, whatever its content.
void SyncStartupEntry(const TIniRec& record);

/// The entry's command line: the quoted executable, then "/execute".
std::string StartupEntryCommand(const std::string& executablePath);
/// One argument of an Exec line, quoted so that blanks, "%", "$", quotes and backslashes in it
/// reach the program unchanged.
std::string QuoteExecArgument(const std::string& argument);
/// The whole text of the entry file.
std::string StartupEntryText(const std::string& name, const std::string& command);

} // namespace lsc
