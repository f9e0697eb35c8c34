#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace freshen {

struct FileDigest
{
    /// The SHA-256 of the file's bytes, 64 hexadecimal digits in small letters.
    std::string sha256;
    /// The number of bytes that went into it.
    std::uint64_t size = 0;
};

/// The SHA-256 of the regular file at `path`, read in pieces, so a large file costs no more
/// memory than a small one. None when it cannot be read; `error` then says why.
std::optional<FileDigest> DigestFile(const std::string& path, std::string& error);

} // namespace freshen
