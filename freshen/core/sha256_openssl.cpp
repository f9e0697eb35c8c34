// SHA-256 from the TLS library that the transfers already link, not one of our own.

#include "freshen/core/sha256.h"

#include <algorithm>
#include <openssl/evp.h>

namespace freshen {

struct Sha256::State
{
    // EVP_MD_CTX_free accepts null, so a context that was never made needs no test.
    ~State() { EVP_MD_CTX_free(context); }
    EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    m_state->context = EVP_MD_CTX_new();
    // Success is exactly 1. After reset() the null m_state makes operator bool false.
    if (!m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1)
        m_state.reset();
}

Sha256::~Sha256() = default;

bool Sha256::Add(std::span<const char> bytes)
{
    return EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size()) == 1;
}

std::optional<Sha256::Value> Sha256::Finish()
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The buffer has room for OpenSSL's largest digest, so the length is checked against the 32
    // bytes of Value before the copy. Finalising ends the computation: no Add may follow.
    if (EVP_DigestFinal_ex(m_state->context, value, &length) != 1 || length != Value().size())
        return std::nullopt;
    Value result;
    std::copy(value, value + length, result.begin());
    return result;
}

} // namespace freshen
