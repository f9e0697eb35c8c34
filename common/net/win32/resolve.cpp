#include "common/net/resolve.h"

#include "common/net/win32/winsock.h"

#include <cstring>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace net {

namespace win32 {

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

namespace {

// An empty name would stand for the local host, and an embedded NUL would quietly resolve
// only the text before it; neither is the name the caller asked about. No host name holds a
// blank, a control character or any of these, and asking the name service anyway would hand a
// whole web address or path to the DNS server.
bool IsAskableName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) <= ' ' || std::strchr("/\\:?#@", c) != nullptr)
            return false;
    }
    return true;
}

// The first address of `family` that the resolver gives; `flags` may hold AI_NUMERICHOST,
// which keeps the resolver from asking any name service.
std::optional<IpAddress> FirstAddress(const std::string& name, int family, int flags)
{
    const win32::WinsockSession session;
    if (!session)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_flags = flags;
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

// An IPv6 literal, with an optional "%" and an interface number. It is checked by its
// characters first, so no other text reaches the resolver with the numeric flag lifted.
bool LooksLikeIPv6Literal(const std::string& name)
{
    const std::string::size_type percent = name.find('%');
    const std::string address = name.substr(0, percent);
    if (address.find(':') == std::string::npos
        || address.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
        return false;
    if (percent == std::string::npos)
        return true;
    const std::string scope = name.substr(percent + 1);
    return !scope.empty() && scope.size() < 16
           && scope.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

IpAddress::IpAddress(const IPv4Address& v4)
{
    std::memcpy(bytes.data(), v4.data(), v4.size());
}

IpAddress::IpAddress(const IPv6Address& v6, std::uint32_t scopeId)
    : isV6(true), bytes(v6), scope(scopeId)
{
}

IPv4Address IpAddress::V4() const
{
    IPv4Address v4;
    std::memcpy(v4.data(), bytes.data(), v4.size());
    return v4;
}

// Windows names interfaces by number in an address ("fe80::1%12").
std::string IpAddress::ToString() const
{
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(isV6 ? AF_INET6 : AF_INET, bytes.data(), text, sizeof text);
    std::string result = text;
    if (isV6 && scope != 0)
        result += "%" + std::to_string(scope);
    return result;
}

std::optional<IPv4Address> ResolveHostAddress(const std::string& name)
{
    if (!IsAskableName(name))
        return std::nullopt;
    const std::optional<IpAddress> address = FirstAddress(name, AF_INET, 0);
    if (!address)
        return std::nullopt;
    return address->V4();
}

std::optional<IpAddress> ResolveEchoTarget(const std::string& name)
{
    if (name.find('\0') == std::string::npos && LooksLikeIPv6Literal(name))
        return FirstAddress(name, AF_INET6, AI_NUMERICHOST);
    if (!IsAskableName(name))
        return std::nullopt;
    if (const std::optional<IpAddress> v4 = FirstAddress(name, AF_INET, 0))
        return v4;
    return FirstAddress(name, AF_INET6, 0);
}

} // namespace net
