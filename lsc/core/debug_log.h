#pragma once

#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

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
/// Written first in a scan of a file whose later sections lie beyond the section list.
inline constexpr const char* kLogLimit = "Limit: ";
/// Written before the first scan of /execute: how long it waited for the network, and why.
inline constexpr const char* kLogWait = "Wait : ";

/// Appends "date time<TAB>text<CR><LF>" to the file at `path`, the date in the user's short
/// date format and the time in the long time format. A line that cannot be written is lost
/// without notice: the log must never disturb the scan.
void AppendLogLine(const std::string& path, const std::string& text) noexcept;

/// `AppendLogLine` into Lanscout.log at its place beside the INI file. The place is found once;
/// when a line cannot be written there (its folder was removed, say), the place is located
/// again at once, which makes the folder anew, and the line is tried once more.
void AppendToDebugLog(const std::string& text) noexcept;

/// The lines of one scan on their way to Lanscout.log. A line takes its date and time when it
/// is added and waits until `Write` hands every waiting line to a writer thread of the log's
/// own, which appends all it has been handed at once, as `AppendToDebugLog` does: one open,
/// one write, one close, so they also stay together when another instance appends meanwhile.
/// So the scan never waits for the disk, and while the writer is busy the next lines gather
/// for one append. Lines are also handed over when a new second begins and when they fill
/// 16 KiB. The destructor, an exception's included, hands over what waits and waits for the
/// writer, so every line is in the file when the object ends. A disabled log takes no line and
/// starts no thread.
class DebugLog
{
public:
    explicit DebugLog(bool enabled);
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    /// Adds one line, made of `parts` one after another. A disabled log joins nothing, so a scan
    /// without /debug builds no line.
    void Add(std::initializer_list<std::string_view> parts) noexcept;
    /// Hands the waiting lines to the writer and returns without waiting for the disk; the
    /// writer appends them a few microseconds later. A step after this that hangs (a probe)
    /// does not hold the writer up, so the lines reach the file while it hangs. A process that
    /// ends abruptly (a crash, a kill) within those microseconds loses them.
    void Write() noexcept;

private:
    struct Writer;

    bool m_enabled;
    /// The second of the clock that `m_stamp` shows as date and time.
    std::time_t m_second = -1;
    std::string m_stamp;
    std::string m_lines;
    /// None when the log is disabled, or when no thread could be started: then `Write`
    /// appends the lines itself.
    std::unique_ptr<Writer> m_writer;
};

} // namespace lsc
