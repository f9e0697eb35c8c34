/*
 * Hashes a file piece by piece and counts its bytes in the same pass, so the size and the SHA-256
 * describe the same content. A missing algorithm, a failed read or a failed hash gives no digest.
 */
#include "freshen/core/file_digest.h"

#include "common/platform/safe_files.h"
#include "freshen/core/sha256.h"

namespace freshen {
namespace {

std::string Hex(const Sha256::Value& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        // The high half goes first: 0xA5 becomes "a5".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

} // namespace

std::optional<FileDigest> DigestFile(const std::string& path, std::string& error)
{
    Sha256 hash;
    if (!hash) {
        error = "SHA-256 is not available";
        return std::nullopt;
    }
    FileDigest digest;
    bool hashed = true;
    const bool read = platform::ReadRegularFileInPieces(
        path,
        [&](std::span<const char> piece) {
            // After a failed Add the && skips the later ones, and Finish is then not called.
            hashed = hashed && hash.Add(piece);
            digest.size += piece.size();
        },
        error);
    if (!read)
        return std::nullopt;
    const std::optional<Sha256::Value> value = hashed ? hash.Finish() : std::nullopt;
    if (!value) {
        error = "SHA-256 could not be computed";
        return std::nullopt;
    }
    digest.sha256 = Hex(*value);
    return digest;
}

} // namespace freshen
