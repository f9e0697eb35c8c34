// The parts of a replacement that are the same on every system; the making of the file, the
// flush to the disk and the rename are each system's own (posix/ and win32/ *_replacement.cpp).

#include "common/platform/replacement_file.h"

namespace platform {

bool ReplacementFile::Write(std::string_view data)
{
    return m_stream != nullptr && std::fwrite(data.data(), 1, data.size(), m_stream) == data.size();
}

} // namespace platform
