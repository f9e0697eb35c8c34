#include "lsc/core/debug_log.h"

#include "common/platform/local_time.h"

#include <cstdio>

namespace lsc {

void AppendLogLine(const std::string& path, const std::string& text) noexcept
{
    try {
        const platform::LocalMoment now = platform::Now();
        const std::string line =
            platform::FormatShortDate(now.date) + " " + now.longTime + "\t" + text + "\r\n";
        // Append mode creates a missing file and puts every write after the last byte, also
        // when another instance appends at the same time. The file is closed again at once,
        // so the user can watch it grow and nothing holds it between lines.
        std::FILE* file = std::fopen(path.c_str(), "ab");
        if (file == nullptr)
            return;
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    } catch (...) {
        // Even a failure to build the line (out of memory) only loses this line.
    }
}

} // namespace lsc
