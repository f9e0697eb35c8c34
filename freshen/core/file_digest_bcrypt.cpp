// The SHA-256 of a file on Windows, from the system's cryptography service.

#include "common/platform/safe_files.h"
#include "freshen/core/file_digest.h"

// bcrypt.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace freshen {
namespace {

// Writes two digits for each byte, high half first: 0x3C becomes "3c", and 32 bytes give 64
// digits.
std::string Hex(const unsigned char* bytes, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

} // namespace

std::optional<FileDigest> DigestFile(const std::string& path, std::string& error)
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // BCrypt calls return 0 on success. The || skips creating the hash when the provider did not
    // open, so a non-null algorithm inside this branch means that only the hash failed and the
    // provider must still be closed.
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0
        || BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != 0) {
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
        error = "SHA-256 is not available";
        return std::nullopt;
    }
    FileDigest digest;
    bool hashed = true;
    const bool read = platform::ReadRegularFileInPieces(
        path,
        [&](std::span<const char> piece) {
            // BCryptHashData takes a non-const pointer for input that it only reads, hence the
            // const_cast.
            hashed =
                hashed
                && BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data())),
                                  static_cast<ULONG>(piece.size()), 0)
                       == 0;
            digest.size += piece.size();
        },
        error);
    unsigned char value[32];
    // The digest is finished only after a complete read; otherwise value stays unset and is not
    // used.
    hashed = hashed && read && BCryptFinishHash(hash, value, sizeof value, 0) == 0;
    // Both handles are released here, ahead of the returns below, the hash before its provider.
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    // Tested before hashed, which is false after a failed read too, so the reader's own error text
    // is kept.
    if (!read)
        return std::nullopt;
    if (!hashed) {
        error = "SHA-256 could not be computed";
        return std::nullopt;
    }
    digest.sha256 = Hex(value, sizeof value);
    return digest;
}

} // namespace freshen
