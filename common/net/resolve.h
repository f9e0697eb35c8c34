#pragma once

#include "common/net/ip_address.h"

#include <chrono>
#include <optional>
#include <string>

namespace net {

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
