#pragma once

#include "common/net/resolve.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace net::icmp {

/// What identifies one echo request among all the ICMP traffic a socket may see.
struct EchoRequest
{
    IpAddress target{};
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
    /// An ICMP datagram socket replaces the identifier with its own, so only the sequence and
    /// the socket's own demultiplexing tell replies apart.
    bool kernelSetsIdentifier = false;
};

/// The Internet checksum (ones' complement sum of big-endian 16-bit words).
std::uint16_t Checksum(std::span<const std::uint8_t> data);

/// An echo request message (ICMP header and a fixed payload), ICMPv6 for an IPv6 target. The
/// IPv4 checksum is filled in; the kernel computes the ICMPv6 one, which covers the addresses.
std::vector<std::uint8_t> BuildEchoRequest(const EchoRequest& request);

/// The ICMP message inside an IPv4 packet, empty when the packet is too short for its header.
/// (An ICMPv6 socket hands over the message alone.)
std::span<const std::uint8_t> SkipIpHeader(std::span<const std::uint8_t> packet);

/// True when `message` (an ICMP message from `source`) is the echo reply to `request`.
bool IsEchoReply(std::span<const std::uint8_t> message, const IpAddress& source,
                 const EchoRequest& request);

/// True when `message` is an ICMP error (unreachable, time exceeded, parameter problem, and for
/// ICMPv6 packet too big) that quotes `request`, whichever router sent it.
bool IsErrorFor(std::span<const std::uint8_t> message, const EchoRequest& request);

/// True when `quoted`, the start of an ICMP message that an error refers to, is `request`.
bool IsQuotedRequest(std::span<const std::uint8_t> quoted, const EchoRequest& request);

} // namespace net::icmp
