/*
 * Turns an IpAddress and a port into the generic form that socket calls take, filling either the
 * IPv6 or the IPv4 layout and reporting the size of the one used.
 */
#pragma once

#include "common/net/resolve.h"

#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

/// The socket address of `target` and `port` (in host byte order), with its size in `size`.
inline sockaddr_storage SocketAddressOf(const IpAddress& target, std::uint16_t port,
                                        socklen_t& size)
{
    sockaddr_storage address{};
    if (target.isV6) {
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        std::memcpy(v6.sin6_addr.s6_addr, target.bytes.data(), target.bytes.size());
        // A link-local address is ambiguous without its interface, so the scope goes along.
        v6.sin6_scope_id = target.scope;
        std::memcpy(&address, &v6, sizeof v6);
        size = sizeof v6;
    } else {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        // An IPv4 address occupies just the first 4 of the stored bytes.
        std::memcpy(&v4.sin_addr.s_addr, target.bytes.data(), 4);
        std::memcpy(&address, &v4, sizeof v4);
        size = sizeof v4;
    }
    return address;
}

} // namespace net
