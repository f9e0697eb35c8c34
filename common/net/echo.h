#pragma once

#include <chrono>
#include <string>

namespace net {

inline constexpr std::chrono::milliseconds kEchoWait{1000};

/// Sends one ICMP echo to `name` (resolved first) and waits up to `wait` for the answer.
/// Any reply counts, an ICMP error such as "destination unreachable" included. Uses an ICMP
/// datagram socket, else a raw socket, else the system `ping`.
bool EchoHost(const std::string& name, std::chrono::milliseconds wait = kEchoWait);

} // namespace net
