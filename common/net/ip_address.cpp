/*
 * Packs either address family into one shared 16-byte store.
 */
#include "common/net/ip_address.h"

#include <cstring>

namespace net {

IpAddress::IpAddress(const IPv4Address& v4)
{
    // The twelve bytes after these stay zero, so SameHost can compare whole arrays.
    std::memcpy(bytes.data(), v4.data(), v4.size());
}

IpAddress::IpAddress(const IPv6Address& v6, std::uint32_t scopeId)
    : isV6(true), bytes(v6), scope(scopeId)
{
}

IPv4Address IpAddress::V4() const
{
    IPv4Address v4;
    std::memcpy(v4.data(), bytes.data(), v4.size());
    return v4;
}

} // namespace net
