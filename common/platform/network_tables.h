#pragma once

#include <cstdint>
#include <vector>

namespace platform {

/// An IPv4 (4 bytes) or IPv6 (16 bytes) address in network byte order.
using NetworkAddress = std::vector<std::uint8_t>;

/// The next hop of a default route.
struct DefaultGateway
{
    NetworkAddress address;
    /// The interface the route goes out on; an IPv6 gateway is link-local on it.
    int interfaceIndex = 0;
};

/// One entry of the neighbour table (ARP for IPv4, neighbour discovery for IPv6).
struct Neighbour
{
    NetworkAddress address;
    int interfaceIndex = 0;
    /// Empty while the kernel has none, e.g. when resolution is still going on or failed.
    std::vector<std::uint8_t> hardwareAddress;
    /// Confirmed lately, or fixed (a permanent entry, or a link without resolution): the
    /// hardware address can be trusted as it stands.
    bool confirmed = false;
};

/// The gateways of the default routes of the main routing table, IPv4 first, then IPv6.
/// Empty when there are none or the table cannot be read.
std::vector<DefaultGateway> DefaultGateways();

/// The neighbour table of both families; empty when it cannot be read.
std::vector<Neighbour> Neighbours();

} // namespace platform
