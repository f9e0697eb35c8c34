/*
 * Gives the ELF and PE readers range-checked access to a file's bytes and picks the reader by the
 * leading magic. Memory and callback inputs pass the same check before anything is fetched.
 */
#include "common/platform/version_info_input.h"

#include <cstring>
#include <utility>

namespace platform {
namespace version {

Input::Input(std::span<const std::uint8_t> bytes) : m_bytes(bytes), m_size(bytes.size())
{
}

Input::Input(std::uint64_t size, ReadAt readAt) : m_readAt(std::move(readAt)), m_size(size)
{
}

bool Input::Read(std::uint64_t offset, std::size_t count, std::uint8_t* out) const
{
    // Testing the offset first keeps the subtraction from wrapping: with size 10, offset 8 and
    // count 3, 3 > 2 refuses the read.
    if (offset > m_size || count > m_size - offset)
        return false;
    if (count == 0)
        return true;
    if (m_readAt)
        return m_readAt(offset, count, out);
    std::memcpy(out, m_bytes.data() + offset, count);
    return true;
}

bool Input::Read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out) const
{
    // The buffer is sized before the range check, so a count taken from the file needs a bound
    // beforehand.
    out.resize(count);
    return Read(offset, count, out.data());
}

std::uint16_t Get16(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                     : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t Get32(const std::uint8_t* p, bool bigEndian)
{
    // Bytes 01 02 03 04 give 0x01020304 big-endian, 0x04030201 little-endian.
    const std::uint32_t high = Get16(p + (bigEndian ? 0 : 2), bigEndian);
    const std::uint32_t low = Get16(p + (bigEndian ? 2 : 0), bigEndian);
    return high << 16 | low;
}

std::uint64_t Get64(const std::uint8_t* p, bool bigEndian)
{
    const std::uint64_t high = Get32(p + (bigEndian ? 0 : 4), bigEndian);
    const std::uint64_t low = Get32(p + (bigEndian ? 4 : 0), bigEndian);
    return high << 32 | low;
}

FileVersion ReadVersion(const Input& in)
{
    std::uint8_t magic[4];
    // The literal is split because E is a hex digit and would extend the \x7F escape.
    if (in.Read(0, 4, magic)
        && std::memcmp(magic,
                       "\x7F"
                       "ELF",
                       4)
               == 0)
        return ReadElfVersion(in);
    if (in.Read(0, 2, magic) && magic[0] == 'M' && magic[1] == 'Z')
        return ReadPeVersion(in);
    return kNoVersion;
}

} // namespace version

FileVersion ParseFileVersionInfo(std::span<const std::uint8_t> bytes)
{
    return version::ReadVersion(version::Input(bytes));
}

} // namespace platform
