#pragma once

#include <array>
#include <cstdint>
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

} // namespace net
