#include "lsc/core/debug_log.h"

#include "common/platform/files.h"
#include "common/platform/local_time.h"
#include "lsc/core/store.h"

#include <ctime>

namespace lsc {

namespace {

// A scan's lines wait for one append only while nothing can hold them up, so a few KiB
// at most; this bound keeps a long run of lines on one second from growing without end.
constexpr std::size_t kMaxWaitingBytes = 16 * 1024;

// "date time<TAB>": the line's moment, read when the line is made.
std::string Stamp()
{
    const platform::LocalMoment now = platform::Now();
    return platform::FormatShortDate(now.date) + " " + now.longTime + "\t";
}

void AppendLines(const std::string& lines)
{
    if (platform::AppendToFile(KnownDataFile(kProductName, kLogFileName), lines))
        return;
    platform::AppendToFile(LocateDataFileAgain(kProductName, kLogFileName).path, lines);
}

} // namespace

void AppendLogLine(const std::string& path, const std::string& text) noexcept
{
    try {
        // The file is created when missing and every line goes after its last byte, also
        // when another instance appends at the same time. It is closed again at once, so the
        // user can watch it grow and nothing holds it between lines. Anything but a regular
        // file in its place (a FIFO, say) takes no line and cannot hold up the scan.
        platform::AppendToFile(path, Stamp() + text + "\r\n");
    } catch (...) {
        // Even a failure to build the line (out of memory) only loses this line.
    }
}

void AppendToDebugLog(const std::string& text) noexcept
{
    try {
        AppendLines(Stamp() + text + "\r\n");
    } catch (...) {
        // As above: a line that cannot be built or written is lost, and nothing else.
    }
}

void DebugLog::Add(const std::string& text) noexcept
{
    if (!m_enabled)
        return;
    try {
        // Lines of an earlier second go out first, so the file is never more than a moment
        // behind the scan, however long it runs without a step that writes them. Within a
        // second the date and time are the same for every line, so they are made once.
        const std::time_t second = std::time(nullptr);
        if (second != m_second || m_lines.size() >= kMaxWaitingBytes) {
            Write();
            m_stamp = Stamp();
            m_second = second;
        }
        m_lines += m_stamp + text + "\r\n";
    } catch (...) {
        // A line that cannot be built is lost; the lines before it still go out.
    }
}

void DebugLog::Write() noexcept
{
    if (m_lines.empty())
        return;
    try {
        AppendLines(m_lines);
    } catch (...) {
        // Lines that cannot be written are lost, and nothing else.
    }
    m_lines.clear();
}

} // namespace lsc
