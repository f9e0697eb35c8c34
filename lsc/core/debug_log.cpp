#include "lsc/core/debug_log.h"

#include "common/platform/files.h"
#include "common/platform/local_time.h"

namespace lsc {

void AppendLogLine(const std::string& path, const std::string& text) noexcept
{
    try {
        const platform::LocalMoment now = platform::Now();
        const std::string line =
            platform::FormatShortDate(now.date) + " " + now.longTime + "\t" + text + "\r\n";
        // The file is created when missing and every line goes after its last byte, also
        // when another instance appends at the same time. It is closed again at once, so the
        // user can watch it grow and nothing holds it between lines. Anything but a regular
        // file in its place (a FIFO, say) takes no line and cannot hold up the scan.
        platform::AppendToFile(path, line);
    } catch (...) {
        // Even a failure to build the line (out of memory) only loses this line.
    }
}

} // namespace lsc
