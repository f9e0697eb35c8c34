// SHA-256 on Windows, from the system's cryptography service.

#include "freshen/core/sha256.h"

// bcrypt.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace freshen {

struct Sha256::State
{
    // The hash goes before the provider it was created from. Either handle may still be null when
    // the constructor failed halfway.
    ~State()
    {
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    // Zero means success. If only the second call fails, reset() runs ~State, which closes the
    // provider already opened.
    if (BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0
        || BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0) != 0)
        m_state.reset();
}

// Defaulted here because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;

bool Sha256::Add(std::span<const char> bytes)
{
    return BCryptHashData(m_state->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                          static_cast<ULONG>(bytes.size()), 0)
           == 0;
}

std::optional<Sha256::Value> Sha256::Finish()
{
    // Its 32 bytes must match the length of a SHA-256 hash, or BCryptFinishHash fails.
    Value value;
    if (BCryptFinishHash(m_state->hash, value.data(), static_cast<ULONG>(value.size()), 0) != 0)
        return std::nullopt;
    return value;
}

} // namespace freshen
