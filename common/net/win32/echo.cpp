#include "common/net/echo.h"

#include "common/net/resolve.h"

#include <cstring>
#include <vector>

// icmpapi.h needs the types of the other two before it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

namespace net {

namespace {

// The reply of Icmp6SendEcho2, which the mingw-w64 headers do not declare.
struct Icmp6Reply
{
    IPV6_ADDRESS_EX Address;
    ULONG Status;
    unsigned int RoundTripTime;
};

bool EchoV4(const IpAddress& address, std::chrono::milliseconds wait)
{
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        return false;
    IPAddr target;
    std::memcpy(&target, address.bytes.data(), sizeof target);
    char payload[32] = "Lanscout";
    std::vector<unsigned char> replies(sizeof(ICMP_ECHO_REPLY) + sizeof payload + 8 + 64);
    const DWORD count =
        IcmpSendEcho(icmp, target, payload, sizeof payload, nullptr, replies.data(),
                     static_cast<DWORD>(replies.size()), static_cast<DWORD>(wait.count()));
    IcmpCloseHandle(icmp);
    if (count == 0)
        return false;
    ICMP_ECHO_REPLY reply;
    std::memcpy(&reply, replies.data(), sizeof reply);
    if (reply.Status == IP_SUCCESS)
        return true;
    // An error that a router on the way sends back has its address, not the target's.
    const bool fromElsewhere = reply.Address != 0 && reply.Address != target;
    return fromElsewhere
           && (reply.Status == IP_DEST_HOST_UNREACHABLE || reply.Status == IP_DEST_NET_UNREACHABLE
               || reply.Status == IP_DEST_PROT_UNREACHABLE
               || reply.Status == IP_DEST_PORT_UNREACHABLE);
}

bool EchoV6(const IpAddress& address, std::chrono::milliseconds wait)
{
    const HANDLE icmp = Icmp6CreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        return false;
    sockaddr_in6 source{};
    source.sin6_family = AF_INET6;
    sockaddr_in6 target{};
    target.sin6_family = AF_INET6;
    std::memcpy(&target.sin6_addr, address.bytes.data(), address.bytes.size());
    target.sin6_scope_id = address.scope;
    char payload[32] = "Lanscout";
    std::vector<unsigned char> replies(sizeof(Icmp6Reply) + sizeof payload + 8 + 64);
    const DWORD count = Icmp6SendEcho2(
        icmp, nullptr, nullptr, nullptr, &source, &target, payload, sizeof payload, nullptr,
        replies.data(), static_cast<DWORD>(replies.size()), static_cast<DWORD>(wait.count()));
    IcmpCloseHandle(icmp);
    if (count == 0)
        return false;
    Icmp6Reply reply;
    std::memcpy(&reply, replies.data(), sizeof reply);
    return reply.Status == IP_SUCCESS;
}

} // namespace

// The system's echo service needs no right of its own, and ends the wait at once for an error
// that this machine makes itself.
bool EchoAddress(const IpAddress& target, std::chrono::milliseconds wait)
{
    return target.isV6 ? EchoV6(target, wait) : EchoV4(target, wait);
}

} // namespace net
