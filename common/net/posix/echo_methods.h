#pragma once

#include "common/net/resolve.h"

#include <chrono>
#include <optional>

namespace net::echo_methods {

// Each way of sending an echo answers nullopt when this process cannot use it at all, so
// EchoHost can move on to the next, and otherwise whether an answer came back in time.

/// An unprivileged ICMP datagram socket, allowed by the kernel's ping_group_range.
std::optional<bool> EchoByDatagramSocket(const IpAddress& target, std::chrono::milliseconds wait);

/// A raw ICMP socket, allowed with the network-raw capability.
std::optional<bool> EchoByRawSocket(const IpAddress& target, std::chrono::milliseconds wait);

/// The system `ping`, which may carry that capability itself.
std::optional<bool> EchoBySystemPing(const IpAddress& target, std::chrono::milliseconds wait);

} // namespace net::echo_methods
