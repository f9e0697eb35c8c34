#include "lsc/core/file_version_text.h"

#include "common/platform/version_info.h"

namespace lsc {

std::string FileVersionText(const std::string& path)
{
    const platform::FileVersion v = platform::ReadFileVersionInfo(path);
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2])
           + " (Build " + std::to_string(v[3]) + ")";
}

} // namespace lsc
