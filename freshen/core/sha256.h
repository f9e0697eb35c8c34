#pragma once

// The SHA-256 computation that the digest of a file feeds: the TLS library's where the
// transfers already link it, the system's cryptography service on Windows. Only the digest's
// files include this header.

#include <array>
#include <memory>
#include <optional>
#include <span>

namespace freshen {

class Sha256
{
public:
    using Value = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    /// False when the algorithm is not available; then nothing else may be called.
    explicit operator bool() const { return m_state != nullptr; }
    /// Adds the next bytes; false when the computation failed.
    bool Add(std::span<const char> bytes);
    /// The hash of all the bytes added; none when the computation failed.
    std::optional<Value> Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace freshen
