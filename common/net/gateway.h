#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace net {

/// A link-layer (MAC) address.
using HardwareAddress = std::array<std::uint8_t, 6>;

/// The most a gateway probe takes, the echo that refreshes a neighbour entry included.
inline constexpr std::chrono::milliseconds kGatewayProbeTime{1000};

/// Six bytes of two hexadecimal digits each, in any letter case, with ":" or "-" (or nothing)
/// between them: "aa:bb:cc:dd:ee:ff", "AA-BB-CC-DD-EE-FF", "aabbccddeeff".
std::optional<HardwareAddress> ParseHardwareAddress(std::string_view text);

/// True when the gateway of a default route has `hardware` as its address in the neighbour
/// table. A gateway whose entry is missing or not confirmed lately gets one echo first, so the
/// kernel resolves it, and the table is read again; all of it within `budget`.
bool DefaultGatewayHas(const HardwareAddress& hardware,
                       std::chrono::milliseconds budget = kGatewayProbeTime);

} // namespace net
