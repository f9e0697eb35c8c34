#include "common/net/resolve.h"

#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

std::optional<IPv4Address> ResolveHostAddress(const std::string& name)
{
    // An empty name would stand for the local host, and an embedded NUL would quietly resolve
    // only the text before it; neither is the name the caller asked about.
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::nullopt;
    // A web address or a path is tried here too, since identifiers carry no type. No host
    // name holds a blank, a control character or any of these, and asking the name service
    // anyway would hand the whole address, path and query included, to the DNS server.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) <= ' ' || std::strchr("/\\:?#@", c) != nullptr)
            return std::nullopt;
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps the resolver from listing every address once per protocol.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0)
        return std::nullopt;

    std::optional<IPv4Address> address;
    for (const addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in ipv4;
        std::memcpy(&ipv4, entry->ai_addr, sizeof ipv4);
        IPv4Address bytes;
        std::memcpy(bytes.data(), &ipv4.sin_addr.s_addr, bytes.size());
        address = bytes;
        break;
    }
    freeaddrinfo(results);
    return address;
}

} // namespace net
