#include "common/net/echo.h"

#include "common/net/resolve.h"

#include <cstring>
#include <vector>

// icmpapi.h needs the types of the other two before it.
// clang-format off
#include <winsock2.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

namespace net {

// The system's echo service needs no right of its own. A reply counts, and so does an error
// that a router on the way sends back (its address is not the target's); the errors that this
// machine makes itself come back at once, without a replying address beyond our own.
bool EchoHost(const std::string& name, std::chrono::milliseconds wait)
{
    const std::optional<IPv4Address> address = ResolveHostAddress(name);
    if (!address)
        return false;
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        return false;
    IPAddr target;
    std::memcpy(&target, address->data(), sizeof target);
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
    const bool fromElsewhere = reply.Address != 0 && reply.Address != target;
    return fromElsewhere
           && (reply.Status == IP_DEST_HOST_UNREACHABLE || reply.Status == IP_DEST_NET_UNREACHABLE
               || reply.Status == IP_DEST_PROT_UNREACHABLE
               || reply.Status == IP_DEST_PORT_UNREACHABLE);
}

} // namespace net
