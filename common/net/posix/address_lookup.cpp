// The resolver's system side on POSIX: getaddrinfo, and the numeric text of an address with
// the interface named as the system names it.

#include "common/net/address_lookup.h"

#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

// Returns the first entry of the wanted family that getaddrinfo lists, or nullopt when the lookup
// fails or no entry fits. Blocks while a name is being resolved.
std::optional<IpAddress> LookUpFirstAddress(const std::string& name, AddressFamily family,
                                            bool numericOnly)
{
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::IPv4 ? AF_INET : AF_INET6;
    // With AI_NUMERICHOST a host name fails at once instead of causing a name lookup.
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    // One socket type keeps the resolver from listing every address once per protocol.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0)
        return std::nullopt;

    std::optional<IpAddress> address;
    for (const addrinfo* entry = results; entry != nullptr && !address; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in ipv4;
            std::memcpy(&ipv4, entry->ai_addr, sizeof ipv4);
            IPv4Address bytes;
            std::memcpy(bytes.data(), &ipv4.sin_addr.s_addr, bytes.size());
            address = IpAddress(bytes);
        } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
            sockaddr_in6 ipv6;
            std::memcpy(&ipv6, entry->ai_addr, sizeof ipv6);
            IPv6Address bytes;
            std::memcpy(bytes.data(), ipv6.sin6_addr.s6_addr, bytes.size());
            // A link-local address is ambiguous without its interface, so the scope stays with it.
            address = IpAddress(bytes, ipv6.sin6_scope_id);
        }
    }
    // The list is released only after a successful lookup; `address` holds copies of the bytes,
    // not pointers into it.
    freeaddrinfo(results);
    return address;
}

std::string IpAddress::ToString() const
{
    // Sized for the longest IPv6 text with its terminator, and zeroed, so a failed conversion
    // yields an empty string.
    std::array<char, INET6_ADDRSTRLEN> text{};
    inet_ntop(isV6 ? AF_INET6 : AF_INET, bytes.data(), text.data(), text.size());
    std::string result = text.data();
    // Scope 0 names no interface. Otherwise fe80::1 with scope 2 becomes "fe80::1%eth0" if index 2
    // is eth0, or "fe80::1%2" if the index has no name.
    if (isV6 && scope != 0) {
        std::array<char, IF_NAMESIZE> interfaceName{};
        if (if_indextoname(scope, interfaceName.data()) != nullptr)
            result += std::string("%") + interfaceName.data();
        else
            result += "%" + std::to_string(scope);
    }
    return result;
}

} // namespace net
