#include "lsc/core/debug_log.h"

#include "common/platform/files.h"
#include "common/platform/local_time.h"
#include "lsc/core/store.h"

namespace lsc {

namespace {

std::string LogLines(std::initializer_list<std::string> texts)
{
    const platform::LocalMoment now = platform::Now();
    const std::string stamp = platform::FormatShortDate(now.date) + " " + now.longTime + "\t";
    std::string lines;
    for (const std::string& text : texts)
        lines += stamp + text + "\r\n";
    return lines;
}

std::string LogLine(const std::string& text)
{
    return LogLines({text});
}

} // namespace

void AppendLogLine(const std::string& path, const std::string& text) noexcept
{
    try {
        // The file is created when missing and every line goes after its last byte, also
        // when another instance appends at the same time. It is closed again at once, so the
        // user can watch it grow and nothing holds it between lines. Anything but a regular
        // file in its place (a FIFO, say) takes no line and cannot hold up the scan.
        platform::AppendToFile(path, LogLine(text));
    } catch (...) {
        // Even a failure to build the line (out of memory) only loses this line.
    }
}

void AppendToDebugLog(const std::string& text) noexcept
{
    AppendToDebugLog({text});
}

void AppendToDebugLog(std::initializer_list<std::string> texts) noexcept
{
    try {
        const std::string line = LogLines(texts);
        if (platform::AppendToFile(KnownDataFile(kProductName, kLogFileName), line))
            return;
        platform::AppendToFile(LocateDataFileAgain(kProductName, kLogFileName).path, line);
    } catch (...) {
        // As above: a line that cannot be built or written is lost, and nothing else.
    }
}

} // namespace lsc
