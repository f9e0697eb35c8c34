#include "common/platform/replacement_file.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kNameAttempts = 100;

std::string RandomSuffix()
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += kAlphabet[pick(random)];
    return suffix;
}

} // namespace

ReplacementFile::ReplacementFile(const std::string& target, const char* infix, unsigned mode)
    : m_target(target)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        m_path = target + infix + RandomSuffix();
        const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                            static_cast<mode_t>(mode));
        if (fd >= 0) {
            m_stream = fdopen(fd, "wb");
            if (m_stream == nullptr) {
                close(fd);
                unlink(m_path.c_str());
            }
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

ReplacementFile::~ReplacementFile()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);
    if (!m_committed && !m_path.empty())
        unlink(m_path.c_str());
}

bool ReplacementFile::Seal()
{
    if (m_stream == nullptr)
        return m_sealed;
    const bool flushed = std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0
                         && fsync(fileno(m_stream)) == 0;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    m_sealed = flushed && closed;
    return m_sealed;
}

bool ReplacementFile::Commit()
{
    m_committed = Seal() && rename(m_path.c_str(), m_target.c_str()) == 0;
    return m_committed;
}

} // namespace platform
