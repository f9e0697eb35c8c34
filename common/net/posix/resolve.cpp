#include "common/net/resolve.h"

#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>

namespace net {

namespace {

// The DNS keeps the top-level domain "invalid" for names that can never exist, and asks
// resolvers to answer them at once without a query.
bool IsUnderInvalidDomain(std::string name)
{
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    constexpr std::string_view kInvalid = "invalid";
    if (name.size() < kInvalid.size())
        return false;
    const std::string_view tail = std::string_view(name).substr(name.size() - kInvalid.size());
    for (std::size_t i = 0; i < kInvalid.size(); ++i) {
        if ((tail[i] | 0x20) != kInvalid[i])
            return false;
    }
    return name.size() == kInvalid.size() || name[name.size() - kInvalid.size() - 1] == '.';
}

// An empty name would stand for the local host, and an embedded NUL would quietly resolve
// only the text before it; neither is the name the caller asked about.
bool IsAskableName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    // A web address or a path is tried here too, since identifiers carry no type. No host
    // name holds a blank, a control character or any of these, and asking the name service
    // anyway would hand the whole address, path and query included, to the DNS server.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) <= ' ' || std::strchr("/\\:?#@", c) != nullptr)
            return false;
    }
    return !IsUnderInvalidDomain(name);
}

// The first address of `family` that the resolver gives; `flags` may hold AI_NUMERICHOST,
// which keeps the resolver from asking any name service.
std::optional<IpAddress> FirstAddress(const std::string& name, int family, int flags)
{
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_flags = flags;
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
            address = IpAddress(bytes, ipv6.sin6_scope_id);
        }
    }
    freeaddrinfo(results);
    return address;
}

// An IPv6 literal, with an optional "%" and an interface name or number. It is checked by
// its characters first, so no other text reaches the resolver with the numeric flag lifted.
bool LooksLikeIPv6Literal(const std::string& name)
{
    const std::string::size_type percent = name.find('%');
    const std::string address = name.substr(0, percent);
    if (address.find(':') == std::string::npos)
        return false;
    std::array<std::uint8_t, 16> bytes{};
    if (inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1)
        return false;
    if (percent == std::string::npos)
        return true;
    const std::string interfaceName = name.substr(percent + 1);
    if (interfaceName.empty() || interfaceName.size() >= IF_NAMESIZE)
        return false;
    for (const char c : interfaceName) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '%')
            return false;
    }
    return true;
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

std::string IpAddress::ToString() const
{
    std::array<char, INET6_ADDRSTRLEN> text{};
    inet_ntop(isV6 ? AF_INET6 : AF_INET, bytes.data(), text.data(), text.size());
    std::string result = text.data();
    if (isV6 && scope != 0) {
        std::array<char, IF_NAMESIZE> interfaceName{};
        if (if_indextoname(scope, interfaceName.data()) != nullptr)
            result += std::string("%") + interfaceName.data();
        else
            result += "%" + std::to_string(scope);
    }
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
