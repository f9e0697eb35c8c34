#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace net {

/// Four bytes in network byte order.
using IPv4Address = std::array<std::uint8_t, 4>;
/// Sixteen bytes in network byte order.
using IPv6Address = std::array<std::uint8_t, 16>;

/// An IPv4 or an IPv6 address, as an echo is sent to it.
struct IpAddress
{
    IpAddress() = default;
    IpAddress(const IPv4Address& v4);
    IpAddress(const IPv6Address& v6, std::uint32_t scope = 0);

    bool isV6 = false;
    /// The address; an IPv4 address fills the first four bytes.
    IPv6Address bytes{};
    /// The interface an IPv6 link-local address lies on (its "%eth0"); 0 for any other.
    std::uint32_t scope = 0;

    IPv4Address V4() const;
    IPv6Address V6() const { return bytes; }
    /// The same host: family and bytes. The scope only says where to send, and a reply's
    /// source carries one for a link-local target even when the caller gave none.
    bool SameHost(const IpAddress& other) const
    {
        return isV6 == other.isV6 && bytes == other.bytes;
    }
    /// The numeric text, with "%<interface>" for a scoped IPv6 address.
    std::string ToString() const;
};

/// The moment by which a probe, its name look-ups included, has its answer.
using Deadline = std::chrono::steady_clock::time_point;
/// A look-up without a deadline of ours: it takes as long as the system's resolver does.
inline constexpr Deadline kNoDeadline = Deadline::max();

/// Resolves a host name or a dotted IPv4 address to its first IPv4 address; nothing when the
/// resolver has not answered by `deadline`.
std::optional<IPv4Address> ResolveHostAddress(const std::string& name,
                                              Deadline deadline = kNoDeadline);

/// What an echo to `name` goes to: an IPv6 literal (`::1`, `fe80::1%eth0`) as written; else
/// the name's first IPv4 address, which wins for a name that has both; else its first IPv6
/// address. Nothing when the resolver has not answered by `deadline`.
/// A name is asked of the system's resolver, so its rules hold (the hosts file, multicast
/// DNS, a local caching server). The resolver has time-outs of its own, which a deadline
/// cannot shorten, so a look-up that is still out at the deadline is left to end by itself
/// on a thread of its own, and its answer is thrown away. An address written as one is
/// read at once, on the caller's thread.
std::optional<IpAddress> ResolveEchoTarget(const std::string& name,
                                           Deadline deadline = kNoDeadline);

} // namespace net
