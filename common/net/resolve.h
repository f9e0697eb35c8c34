#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace net {

/// Four bytes in network byte order.
using IPv4Address = std::array<std::uint8_t, 4>;

/// Resolves a host name or a dotted IPv4 address to its first IPv4 address.
std::optional<IPv4Address> ResolveHostAddress(const std::string& name);

} // namespace net
