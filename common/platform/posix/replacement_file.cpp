#include "common/platform/replacement_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kNameAttempts = 100;

} // namespace

ReplacementFile::ReplacementFile(const std::string& target, const char* infix, unsigned mode)
    : m_target(target)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        m_path = TemporaryName(target, infix);
        const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                            static_cast<mode_t>(mode));
        if (fd >= 0) {
            m_stream = fdopen(fd, "wb");
            if (m_stream == nullptr) {
                close(fd);
                unlink(m_path.c_str());
                m_path.clear();
            }
            return;
        }
        if (errno != EEXIST)
            break;
    }
    m_path.clear();
}

ReplacementFile::~ReplacementFile()
{
    if (!m_committed && !m_path.empty())
        unlink(m_path.c_str());
    if (m_stream != nullptr)
        std::fclose(m_stream);
}

int ReplacementFile::Descriptor() const
{
    return m_stream != nullptr ? fileno(m_stream) : -1;
}

// The pieces in as few calls as the system allows, without copying them together: a document
// with many edited sections is many short pieces.
bool ReplacementFile::Write(const std::vector<std::string_view>& pieces)
{
    if (m_stream == nullptr || std::fflush(m_stream) != 0)
        return false;
    const int fd = fileno(m_stream);
    std::vector<iovec> vectors;
    vectors.reserve(std::min<std::size_t>(pieces.size(), IOV_MAX));
    for (std::size_t next = 0; next < pieces.size();) {
        vectors.clear();
        for (; next < pieces.size() && vectors.size() < IOV_MAX; ++next) {
            if (!pieces[next].empty())
                vectors.push_back({const_cast<char*>(pieces[next].data()), pieces[next].size()});
        }
        std::size_t first = 0;
        while (first < vectors.size()) {
            const ssize_t put =
                writev(fd, vectors.data() + first, static_cast<int>(vectors.size() - first));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            // A short write leaves the rest of a vector and the vectors after it.
            auto done = static_cast<std::size_t>(put);
            while (first < vectors.size() && done >= vectors[first].iov_len)
                done -= vectors[first++].iov_len;
            if (first < vectors.size()) {
                vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + done;
                vectors[first].iov_len -= done;
            }
        }
    }
    return true;
}

bool ReplacementFile::Seal()
{
    // The data and the size must be on the disk before the rename makes them the file; its
    // times need not be, and leaving them out shortens the wait by a quarter.
    m_sealed = m_stream != nullptr && std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0
               && fdatasync(fileno(m_stream)) == 0;
    return m_sealed;
}

// The file stays open after the rename: its data is on the disk, so a failing close cannot
// lose it, and its descriptor still tells the stamp of the file that was put there. The
// folder is not synced: even a power cut leaves the old or the new content, never a mix, and
// only the newest replacement may be lost then.
bool ReplacementFile::Commit()
{
    m_committed = (m_sealed || Seal()) && rename(m_path.c_str(), m_target.c_str()) == 0;
    return m_committed;
}

} // namespace platform
