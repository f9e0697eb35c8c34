#include "common/platform/replacement_file.h"

#include "common/platform/win32/handle.h"

#include <fcntl.h>
#include <io.h>

namespace platform {

// Windows keeps no permission bits: the new file takes its folder's access rules.
ReplacementFile::ReplacementFile(const std::string& target, const char* infix, unsigned)
    : m_target(target)
{
    win32::UniqueHandle file = win32::CreateFileBeside(target, infix, m_path);
    if (!file) {
        m_path.clear();
        return;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        file.Close();
        DeleteFileA(m_path.c_str());
        m_path.clear();
        return;
    }
    // The descriptor owns the handle from here on, and the stream the descriptor.
    file.Release();
    m_stream = _fdopen(fd, "wb");
    if (m_stream == nullptr) {
        _close(fd);
        DeleteFileA(m_path.c_str());
        m_path.clear();
    }
}

ReplacementFile::~ReplacementFile()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);
    if (!m_committed && !m_path.empty())
        DeleteFileA(m_path.c_str());
}

bool ReplacementFile::Seal()
{
    if (m_stream == nullptr)
        return m_sealed;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(m_stream)));
    const bool flushed = std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0
                         && FlushFileBuffers(handle);
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    m_sealed = flushed && closed;
    return m_sealed;
}

bool ReplacementFile::Commit()
{
    m_committed = Seal()
                  && MoveFileExA(m_path.c_str(), m_target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return m_committed;
}

} // namespace platform
