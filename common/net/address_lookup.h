#pragma once

// The one step of name resolution that each system takes its own way: asking its resolver for
// an address. The rules around it, which names are asked at all and in which order, are in
// resolve.cpp and the same everywhere. Only the resolver's files include this header.

#include "common/net/ip_address.h"

#include <optional>
#include <string>

namespace net {

enum class AddressFamily
{
    IPv4,
    IPv6,
};

/// The first address of `family` that the system's resolver gives for `name`. With
/// `numericOnly` the name must be written as an address, and no name service is asked.
std::optional<IpAddress> LookUpFirstAddress(const std::string& name, AddressFamily family,
                                            bool numericOnly);

} // namespace net
