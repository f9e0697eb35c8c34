#pragma once

#include <ctime>
#include <string>

namespace lsc {

// Every event text starts with one of these labels. They are all seven characters long, so the
// texts line up in columns after the TAB.
inline constexpr const char* kLogLoad = "Load : ";
inline constexpr const char* kLogPing = "Ping : ";
inline constexpr const char* kLogFound = "Found: ";
inline constexpr const char* kLogExec = "Exec : ";
inline constexpr const char* kLogError = "Error: ";
/// Written before a scan that a network change or the computer's wake started.
inline constexpr const char* kLogEvent = "Event: ";

/// Appends "date time<TAB>text<CR><LF>" to the file at `path`, the date in the user's short
/// date format and the time in the long time format. A line that cannot be written is lost
/// without notice: the log must never disturb the scan.
void AppendLogLine(const std::string& path, const std::string& text) noexcept;

/// `AppendLogLine` into Lanscout.log at its place beside the INI file. The place is found once;
/// when a line cannot be written there (its folder was removed, say), the place is located
/// again at once, which makes the folder anew, and the line is tried once more.
void AppendToDebugLog(const std::string& text) noexcept;

/// The lines of one scan on their way to Lanscout.log. A line takes its date and time when it
/// is added and waits until `Write` appends every waiting line at once, as `AppendToDebugLog`
/// does: one open, one write, one close for all of them, so they also stay together when
/// another instance appends meanwhile. Lines go out by themselves when a new second begins,
/// when they fill 16 KiB and when the object ends, an exception included. A disabled log
/// takes no line.
class DebugLog
{
public:
    explicit DebugLog(bool enabled) : m_enabled(enabled) {}
    ~DebugLog() { Write(); }
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    void Add(const std::string& text) noexcept;
    void Write() noexcept;

private:
    bool m_enabled;
    /// The second of the clock that `m_stamp` shows as date and time.
    std::time_t m_second = -1;
    std::string m_stamp;
    std::string m_lines;
};

} // namespace lsc
