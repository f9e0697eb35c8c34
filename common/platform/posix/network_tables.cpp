/*
 * Reads the kernel's route and neighbour tables over rtnetlink and turns them into lists of
 * default gateways and of neighbours. Both public functions work alike: Dump opens a socket for
 * this one read, sends the request and passes each message to a callback, which checks its type
 * and length, copies out the fixed header and lets ForEachAttribute collect the rest. Nothing is
 * kept between calls. Dump's result is not passed on, so a read that breaks off yields the entries
 * gathered until then.
 */
#include "common/platform/network_tables.h"

#include "common/platform/posix/netlink_messages.h"
#include "common/platform/posix/unique_fd.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>

namespace platform {
namespace {

/// A read of a table that does not end within this time is given up; the kernel answers a
/// dump at once, so this only guards against a stuck socket.
constexpr int kDumpWaitMs = 500;

using AttributeHandler =
    std::function<void(const rtattr&, const std::uint8_t* data, std::size_t size)>;

// Walks the attributes that follow a message's fixed header.
void ForEachAttribute(const nlmsghdr& header, std::size_t fixedSize, const AttributeHandler& handle)
{
    // The netlink header counts too: 16 bytes plus the 12 of an rtmsg or ndmsg make 28, so a
    // message of 52 bytes has 24 bytes of attributes.
    const std::size_t start = NLMSG_LENGTH(fixedSize);
    if (header.nlmsg_len < start)
        return;
    auto* attribute = reinterpret_cast<const rtattr*>(reinterpret_cast<const std::uint8_t*>(&header)
                                                      + NLMSG_ALIGN(start));
    // Signed, because RTA_NEXT takes off the aligned length: a last attribute of 5 bytes with 5
    // left takes off 8 and leaves -3, which RTA_OK sees as the end. An unsigned count would wrap
    // to a huge one and the walk would run on past the message.
    int remaining = static_cast<int>(header.nlmsg_len - NLMSG_ALIGN(start));
    for (; RTA_OK(attribute, remaining); attribute = RTA_NEXT(attribute, remaining))
        handle(*attribute, static_cast<const std::uint8_t*>(RTA_DATA(attribute)),
               RTA_PAYLOAD(attribute));
}

// Sends one dump request of `type` for both families and hands every message of the answer
// to `handle`; false when the table could not be read to its end.
bool Dump(std::uint16_t type, std::size_t familyHeaderSize,
          const std::function<void(const nlmsghdr&)>& handle)
{
    const UniqueFd socketHandle(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!socketHandle)
        return false;
    const int fd = socketHandle.Get();

    // The request is a netlink header followed by the family header, all zero: every family.
    std::array<std::uint8_t,
               NLMSG_SPACE(sizeof(rtmsg) > sizeof(ndmsg) ? sizeof(rtmsg) : sizeof(ndmsg))>
        request{};
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(familyHeaderSize));
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    header.nlmsg_seq = 1;
    std::memcpy(request.data(), &header, sizeof header);
    // The port id stays zero, which addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, request.data(), header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel)
        < 0)
        return false;

    // Large enough for the kernel's largest dump message batch (it uses the page size or 8 KiB).
    alignas(nlmsghdr) std::array<std::uint8_t, 32768> buffer;
    // A dump may come in several datagrams, so only NLMSG_DONE ends it with success; an empty
    // table is one whose answer holds nothing else. The wait starts anew for each datagram, so
    // kDumpWaitMs limits the silence between two of them, not the whole read. Messages handled
    // before a failure stay handled.
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, kDumpWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // Does not block even if poll's word no longer holds; EAGAIN goes back to the timed wait.
        const ssize_t received = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (received < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (received <= 0)
            return false;
        auto remaining = static_cast<std::size_t>(received);
        for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
             MessageFits(message, remaining); message = NextMessage(message, remaining)) {
            if (message->nlmsg_type == NLMSG_DONE)
                return true;
            if (message->nlmsg_type == NLMSG_ERROR)
                return false;
            handle(*message);
        }
    }
}

bool IsAddressSize(std::size_t size)
{
    return size == 4 || size == 16;
}

} // namespace

std::vector<DefaultGateway> DefaultGateways()
{
    std::vector<DefaultGateway> v4;
    std::vector<DefaultGateway> v6;
    Dump(RTM_GETROUTE, sizeof(rtmsg), [&](const nlmsghdr& header) {
        if (header.nlmsg_type != RTM_NEWROUTE || header.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
            return;
        rtmsg route{};
        std::memcpy(&route,
                    reinterpret_cast<const std::uint8_t*>(&header) + NLMSG_ALIGN(sizeof(nlmsghdr)),
                    sizeof route);
        // A destination prefix of length 0 matches every address, which makes the route a default
        // one. Types other than unicast, such as blackhole or unreachable, lead nowhere.
        if (route.rtm_dst_len != 0 || route.rtm_type != RTN_UNICAST
            || (route.rtm_family != AF_INET && route.rtm_family != AF_INET6))
            return;
        // The address stays empty when the route names no gateway, as on a point-to-point link,
        // and such a route is left out below.
        DefaultGateway gateway;
        // The header's field has only 8 bits, so a table such as 1000 does not fit; RTA_TABLE
        // carries the full number and replaces this value when present.
        std::uint32_t table = route.rtm_table;
        ForEachAttribute(header, sizeof(rtmsg),
                         [&](const rtattr& attribute, const std::uint8_t* data, std::size_t size) {
                             if (attribute.rta_type == RTA_GATEWAY && IsAddressSize(size))
                                 gateway.address.assign(data, data + size);
                             else if (attribute.rta_type == RTA_OIF && size == sizeof(int))
                                 std::memcpy(&gateway.interfaceIndex, data, sizeof(int));
                             else if (attribute.rta_type == RTA_TABLE && size == sizeof table)
                                 std::memcpy(&table, data, sizeof table);
                         });
        // Routes of other tables serve policy rules, not the machine's default way out.
        if (table != RT_TABLE_MAIN || gateway.address.empty())
            return;
        (route.rtm_family == AF_INET ? v4 : v6).push_back(std::move(gateway));
    });
    // IPv4 gateways come first, and within each family the kernel's order is kept.
    v4.insert(v4.end(), v6.begin(), v6.end());
    return v4;
}

std::vector<Neighbour> Neighbours()
{
    std::vector<Neighbour> neighbours;
    Dump(RTM_GETNEIGH, sizeof(ndmsg), [&](const nlmsghdr& header) {
        if (header.nlmsg_type != RTM_NEWNEIGH || header.nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg)))
            return;
        ndmsg entry{};
        std::memcpy(&entry,
                    reinterpret_cast<const std::uint8_t*>(&header) + NLMSG_ALIGN(sizeof(nlmsghdr)),
                    sizeof entry);
        Neighbour neighbour;
        neighbour.interfaceIndex = entry.ndm_ifindex;
        // The two tests are separate: a stale entry is not confirmed but keeps its hardware
        // address, while an incomplete or failed one is listed without any.
        neighbour.confirmed = (entry.ndm_state & (NUD_REACHABLE | NUD_PERMANENT | NUD_NOARP)) != 0;
        const bool resolved = (entry.ndm_state & (NUD_INCOMPLETE | NUD_FAILED)) == 0;
        ForEachAttribute(header, sizeof(ndmsg),
                         [&](const rtattr& attribute, const std::uint8_t* data, std::size_t size) {
                             if (attribute.rta_type == NDA_DST && IsAddressSize(size))
                                 neighbour.address.assign(data, data + size);
                             else if (attribute.rta_type == NDA_LLADDR && resolved)
                                 neighbour.hardwareAddress.assign(data, data + size);
                         });
        // An entry without a usable NDA_DST has nothing to be looked up by and is dropped.
        if (!neighbour.address.empty())
            neighbours.push_back(std::move(neighbour));
    });
    return neighbours;
}

} // namespace platform
