// The parts of a replacement that are the same on every system; the making of the file, the
// flush to the disk and the rename are each system's own (posix/ and win32/).

#include "common/platform/replacement_file.h"

#include "common/platform/paths.h"

#include <random>

namespace platform {

std::string ReplacementFile::TemporaryName(const std::string& target, const char* infix)
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    const std::string folder = FolderOf(target);
    std::string name = folder + "." + target.substr(folder.size()) + infix;
    for (int i = 0; i < 8; ++i)
        name += kAlphabet[pick(random)];
    return name;
}

bool ReplacementFile::Write(std::string_view data)
{
    return m_stream != nullptr && std::fwrite(data.data(), 1, data.size(), m_stream) == data.size();
}

} // namespace platform
