#pragma once

#include <string>

namespace lsc {

/// The host name of `hostAndPort` without a ":port" suffix; an IPv6 address stays whole.
std::string HostWithoutPort(const std::string& hostAndPort);

/// True when `host` (a port may follow) lies under a top-level domain that the DNS keeps for
/// documentation and tests ("example", "invalid", "test", "localhost"): no such host is
/// anyone's site, so an address there leads nowhere and looking it up only leaks the query.
bool IsReservedHostName(const std::string& host);

} // namespace lsc
