#pragma once

#include "common/net/resolve.h"

#include <chrono>
#include <string>

namespace net {

inline constexpr std::chrono::milliseconds kEchoWait{1000};

/// Sends one ICMP echo to `name` (resolved first, see ResolveEchoTarget; ICMPv6 for an IPv6
/// address) and waits for the answer; the look-up and the wait together take at most `wait`.
/// A reply counts, and so does an ICMP error such as "destination unreachable" from another
/// host, since something out there answered. An error that this machine makes itself (a
/// neighbour that never answered ARP, no route) is no answer, and ends the wait at once.
/// Uses an ICMP datagram socket, else a raw socket, else the system `ping`; all three follow
/// that rule.
bool EchoHost(const std::string& name, std::chrono::milliseconds wait = kEchoWait);

/// EchoHost with the look-up and the wait ending by `deadline`: false, with nothing sent, when
/// the name has no address by then.
bool EchoHostBefore(const std::string& name, Deadline deadline);

/// The same echo to an address that is already known.
bool EchoAddress(const IpAddress& target, std::chrono::milliseconds wait = kEchoWait);

} // namespace net
