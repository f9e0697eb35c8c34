// The resolver's system side on Windows: Winsock's getaddrinfo, and the numeric text of an
// address.

#include "common/net/address_lookup.h"

#include "common/net/win32/winsock.h"

#include <cstring>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace net {

namespace win32 {

// Winsock counts its start-ups per process, so each session takes one count and its destructor
// gives it back; a failed start-up took none and must not be paired with a clean-up.
WinsockSession::WinsockSession()
{
    WSADATA data;
    m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockSession::~WinsockSession()
{
    if (m_started)
        WSACleanup();
}

} // namespace win32

std::optional<IpAddress> LookUpFirstAddress(const std::string& name, AddressFamily family,
                                            bool numericOnly)
{
    // Declared first, so it is destroyed last: Winsock stays started on every path until the list
    // is freed.
    const win32::WinsockSession session;
    if (!session)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::IPv4 ? AF_INET : AF_INET6;
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    // One socket type keeps the resolver from listing an address once per protocol.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0)
        return std::nullopt;
    std::optional<IpAddress> address;
    // Stops at the first entry that yields an address; entries of another family or too short are
    // passed over.
    for (const addrinfo* entry = results; entry != nullptr && !address; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in ipv4;
            std::memcpy(&ipv4, entry->ai_addr, sizeof ipv4);
            IPv4Address bytes;
            std::memcpy(bytes.data(), &ipv4.sin_addr, bytes.size());
            address = IpAddress(bytes);
        } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
            sockaddr_in6 ipv6;
            std::memcpy(&ipv6, entry->ai_addr, sizeof ipv6);
            IPv6Address bytes;
            std::memcpy(bytes.data(), &ipv6.sin6_addr, bytes.size());
            address = IpAddress(bytes, ipv6.sin6_scope_id);
        }
    }
    freeaddrinfo(results);
    return address;
}

// Windows names interfaces by number in an address ("fe80::1%12").
std::string IpAddress::ToString() const
{
    // Large enough for either family, and zeroed, so the text is empty if nothing is written.
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(isV6 ? AF_INET6 : AF_INET, bytes.data(), text, sizeof text);
    std::string result = text;
    // Scope 0 names no interface, so "::1" gets no suffix.
    if (isV6 && scope != 0)
        result.append(1, '%').append(std::to_string(scope));
    return result;
}

} // namespace net
