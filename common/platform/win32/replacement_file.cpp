#include "common/platform/replacement_file.h"

#include "common/platform/paths.h"
#include "common/platform/win32/handle.h"

#include <io.h>

namespace platform {

// Windows keeps no permission bits: the new file takes its folder's access rules.
ReplacementFile::ReplacementFile(const std::string& target, const char* infix, unsigned)
    : m_target(target)
{
    const std::string folder = FolderOf(target);
    const std::string hidden = folder + "." + target.substr(folder.size());
    win32::UniqueHandle file = win32::CreateFileBeside(hidden, infix, m_path);
    if (!file) {
        m_path.clear();
        return;
    }
    m_stream = win32::StreamOf(file);
    if (m_stream == nullptr) {
        file.Close();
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

int ReplacementFile::Descriptor() const
{
    return m_stream != nullptr ? _fileno(m_stream) : -1;
}

bool ReplacementFile::Write(const std::vector<std::string_view>& pieces)
{
    for (const std::string_view piece : pieces) {
        if (!Write(piece))
            return false;
    }
    return true;
}

bool ReplacementFile::Seal()
{
    m_sealed = m_stream != nullptr && std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0
               && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(m_stream))));
    return m_sealed;
}

// The file is closed first: a file open without sharing cannot be renamed. ReplaceFile keeps
// an existing target's attributes and access control list on the new file.
bool ReplacementFile::Commit()
{
    if (!m_sealed && !Seal())
        return false;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    const bool exists = GetFileAttributesA(m_target.c_str()) != INVALID_FILE_ATTRIBUTES;
    m_committed =
        closed
        && (exists ? ReplaceFileA(m_target.c_str(), m_path.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   : MoveFileExA(m_path.c_str(), m_target.c_str(), MOVEFILE_WRITE_THROUGH));
    return m_committed;
}

} // namespace platform
