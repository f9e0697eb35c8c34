#include "file_digest.h"

#include "common/platform/safe_files.h"

#include <memory>
#include <openssl/evp.h>

namespace freshen {
namespace {

struct FreeDigestContext
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string Hex(const unsigned char* bytes, unsigned int size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

} // namespace

std::optional<FileDigest> DigestFile(const std::string& path, std::string& error)
{
    // The hash is the TLS library's that the transfers already link, not one of our own.
    const std::unique_ptr<EVP_MD_CTX, FreeDigestContext> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        error = "SHA-256 is not available";
        return std::nullopt;
    }
    FileDigest digest;
    bool hashed = true;
    const bool read = platform::ReadRegularFileInPieces(
        path,
        [&](std::span<const char> piece) {
            hashed = hashed && EVP_DigestUpdate(context.get(), piece.data(), piece.size()) == 1;
            digest.size += piece.size();
        },
        error);
    if (!read)
        return std::nullopt;
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!hashed || EVP_DigestFinal_ex(context.get(), value, &length) != 1) {
        error = "SHA-256 could not be computed";
        return std::nullopt;
    }
    digest.sha256 = Hex(value, length);
    return digest;
}

} // namespace freshen
