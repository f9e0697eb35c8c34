#pragma once

// What the ELF and the PE reader of version resources share: reading the file's bytes within
// its bounds, and numbers in either byte order. Only the readers include this header.

#include "common/platform/version_info.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace platform::version {

inline constexpr FileVersion kNoVersion{};

/// The bytes of one file, in memory or read where they lie. Every offset the readers use comes
/// from the file itself, so nothing is read without going through `Read`, which refuses any
/// range that is not wholly inside the file.
class Input
{
public:
    /// Reads `count` bytes at `offset`; false when they could not all be read.
    using ReadAt = std::function<bool(std::uint64_t offset, std::size_t count, std::uint8_t* out)>;

    explicit Input(std::span<const std::uint8_t> bytes);
    Input(std::uint64_t size, ReadAt readAt);

    std::uint64_t Size() const { return m_size; }
    bool Read(std::uint64_t offset, std::size_t count, std::uint8_t* out) const;
    bool Read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out) const;

private:
    std::span<const std::uint8_t> m_bytes;
    ReadAt m_readAt;
    std::uint64_t m_size = 0;
};

std::uint16_t Get16(const std::uint8_t* p, bool bigEndian);
std::uint32_t Get32(const std::uint8_t* p, bool bigEndian);
std::uint64_t Get64(const std::uint8_t* p, bool bigEndian);

/// The version of an ELF file, from its package-metadata note.
FileVersion ReadElfVersion(const Input& in);
/// The version of a Windows PE file, from its version resource.
FileVersion ReadPeVersion(const Input& in);
/// The version of either kind of file, told apart by its first bytes.
FileVersion ReadVersion(const Input& in);

} // namespace platform::version
