#pragma once

#include <initializer_list>
#include <string>

namespace lsc {

// Every event text starts with one of these labels. They are all seven characters long, so the
// texts line up in columns after the TAB.
inline constexpr const char* kLogLoad = "Load : ";
inline constexpr const char* kLogPing = "Ping : ";
inline constexpr const char* kLogFound = "Found: ";
inline constexpr const char* kLogExec = "Exec : ";
inline constexpr const char* kLogError = "Error: ";

/// Appends "date time<TAB>text<CR><LF>" to the file at `path`, the date in the user's short
/// date format and the time in the long time format. A line that cannot be written is lost
/// without notice: the log must never disturb the scan.
void AppendLogLine(const std::string& path, const std::string& text) noexcept;

/// `AppendLogLine` into Lanscout.log at its place beside the INI file. The place is found once;
/// when a line cannot be written there (its folder was removed, say), the place is located
/// again at once, which makes the folder anew, and the line is tried once more.
void AppendToDebugLog(const std::string& text) noexcept;
/// Lines of one moment (the probe's result, say) in one append, so one open and close serve
/// them all.
void AppendToDebugLog(std::initializer_list<std::string> texts) noexcept;

} // namespace lsc
