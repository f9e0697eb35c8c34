#pragma once

#include <optional>
#include <string>

namespace platform {

// The text rules of both kinds of log-on entry, built on every system so that both are tested
// anywhere: the desktop entry of a freedesktop session and the command line of a Windows Run
// key value.

/// One argument of an Exec line, quoted so that blanks, "%", "$", quotes and backslashes in it
/// reach the program unchanged.
std::string QuoteExecArgument(const std::string& argument);
/// The whole text of a desktop entry `name` that starts `command` (an Exec value).
std::string DesktopEntryText(const std::string& name, const std::string& command);
/// The Exec value of the entry's "[Desktop Entry]" group, with its escapes as written.
std::optional<std::string> DesktopEntryExecValue(const std::string& content);
/// The program that the Exec line of a desktop entry starts, by the rules of that line (the
/// shell form of `LogonEntryCommand` included): the value's escapes, the quoting of its
/// arguments and "%%". Nothing when the line names no program.
std::optional<std::string> ExecLineProgram(const std::string& exec);
/// The program that a command line of the Run key starts: the quoted first word, or the text
/// up to the first blank. Nothing when the line names no program.
std::optional<std::string> RunCommandProgram(const std::string& command);

} // namespace platform
