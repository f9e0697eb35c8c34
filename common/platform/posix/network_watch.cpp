#include "common/platform/network_watch.h"

#include "common/platform/posix/netlink_messages.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

/// The link flags whose change means that a link went up or down, or lost or found its cable.
constexpr unsigned kLinkStateFlags = IFF_UP | IFF_RUNNING | IFF_LOWER_UP;
/// A link with these carries traffic: the kernel sets "running" once the carrier is there and
/// the link's operational state is up, which for a wireless link means after its log-in.
constexpr unsigned kLinkRunningFlags = IFF_UP | IFF_RUNNING;

/// Room for a burst of news while the program is busy; a kernel that still runs out of room
/// says so, and that counts as a change.
constexpr int kReceiveBufferBytes = 1 << 20;

template <typename Header>
bool ReadHeader(const std::uint8_t* message, std::size_t size, Header& out)
{
    if (size < NLMSG_LENGTH(sizeof(Header)))
        return false;
    std::memcpy(&out, message + NLMSG_HDRLEN, sizeof out);
    return true;
}

// Calls `handle(type, data, size)` for every attribute after the fixed header `Header`.
template <typename Header, typename Handle>
void ForEachAttribute(const std::uint8_t* message, std::size_t size, Handle handle)
{
    const std::size_t start = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(Header));
    if (size < start)
        return;
    auto* attribute = reinterpret_cast<const rtattr*>(message + start);
    int remaining = static_cast<int>(size - start);
    for (; RTA_OK(attribute, remaining); attribute = RTA_NEXT(attribute, remaining))
        handle(attribute->rta_type, static_cast<const std::uint8_t*>(RTA_DATA(attribute)),
               static_cast<std::size_t>(RTA_PAYLOAD(attribute)));
}

std::string Bytes(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

template <typename Value> std::string Bytes(const Value& value)
{
    return Bytes(reinterpret_cast<const std::uint8_t*>(&value), sizeof value);
}

// The identity of an address: its family, interface, prefix and the address itself. Empty for
// an address that is still being checked for duplicates, which cannot be used yet; it counts
// when the kernel announces it again as usable.
std::string AddressKey(const std::uint8_t* message, std::size_t size)
{
    ifaddrmsg header{};
    if (!ReadHeader(message, size, header))
        return {};
    std::uint32_t flags = header.ifa_flags;
    std::string address;
    std::string local;
    ForEachAttribute<ifaddrmsg>(message, size,
                                [&](unsigned type, const std::uint8_t* data, std::size_t length) {
                                    if (type == IFA_ADDRESS)
                                        address = Bytes(data, length);
                                    else if (type == IFA_LOCAL)
                                        local = Bytes(data, length);
                                    else if (type == IFA_FLAGS && length == sizeof flags)
                                        std::memcpy(&flags, data, sizeof flags);
                                });
    if ((flags & IFA_F_TENTATIVE) != 0)
        return {};
    return "a" + Bytes(header.ifa_family) + Bytes(header.ifa_index) + Bytes(header.ifa_prefixlen)
           + (local.empty() ? address : local);
}

// The identity of a default route of the main table: family, gateway, interface and metric.
// Empty for every other route.
std::string DefaultRouteKey(const std::uint8_t* message, std::size_t size)
{
    rtmsg header{};
    if (!ReadHeader(message, size, header) || header.rtm_dst_len != 0
        || header.rtm_type != RTN_UNICAST
        || (header.rtm_family != AF_INET && header.rtm_family != AF_INET6))
        return {};
    std::uint32_t table = header.rtm_table;
    std::string gateway;
    std::string interfaceIndex;
    std::string priority;
    ForEachAttribute<rtmsg>(message, size,
                            [&](unsigned type, const std::uint8_t* data, std::size_t length) {
                                if (type == RTA_TABLE && length == sizeof table)
                                    std::memcpy(&table, data, sizeof table);
                                else if (type == RTA_GATEWAY)
                                    gateway = Bytes(data, length);
                                else if (type == RTA_OIF)
                                    interfaceIndex = Bytes(data, length);
                                else if (type == RTA_PRIORITY)
                                    priority = Bytes(data, length);
                            });
    // Routes of other tables serve policy rules, not the computer's way out.
    if (table != RT_TABLE_MAIN)
        return {};
    return "r" + Bytes(header.rtm_family) + gateway + "/" + interfaceIndex + "/" + priority;
}

} // namespace

NetworkWatch::NetworkWatch()
{
    m_fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (m_fd < 0)
        return;
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE
                      | RTMGRP_IPV6_ROUTE;
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

NetworkWatch::~NetworkWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

NetworkNews NetworkWatch::ReadChanges()
{
    if (m_fd < 0)
        return NetworkNews::None;
    NetworkNews news = NetworkNews::None;
    alignas(nlmsghdr) std::array<std::uint8_t, 32768> buffer;
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t received = recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                          reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            // The kernel dropped news for want of room: something changed that we did not see.
            if (errno == ENOBUFS) {
                news = NetworkNews::Changed;
                continue;
            }
            return news;
        }
        // Only the kernel speaks for the network's configuration.
        if (sender.nl_pid != 0)
            continue;
        auto remaining = static_cast<std::size_t>(received);
        for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
             MessageFits(message, remaining); message = NextMessage(message, remaining)) {
            const NetworkNews said =
                Consider(reinterpret_cast<const std::uint8_t*>(message), message->nlmsg_len);
            if (said != NetworkNews::None)
                news = said;
        }
    }
}

NetworkNews NetworkWatch::Consider(const std::uint8_t* message, std::size_t size)
{
    std::uint16_t type = 0;
    std::memcpy(&type, message + offsetof(nlmsghdr, nlmsg_type), sizeof type);
    switch (type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
        return LinkMessage(type, message, size);
    case RTM_NEWADDR:
    case RTM_DELADDR:
        return KeyedMessage(type == RTM_NEWADDR, AddressKey(message, size));
    case RTM_NEWROUTE:
    case RTM_DELROUTE:
        return KeyedMessage(type == RTM_NEWROUTE, DefaultRouteKey(message, size));
    default:
        return NetworkNews::None;
    }
}

NetworkNews NetworkWatch::LinkMessage(std::uint16_t type, const std::uint8_t* message,
                                      std::size_t size)
{
    ifinfomsg header{};
    if (!ReadHeader(message, size, header))
        return NetworkNews::None;
    if (type == RTM_DELLINK) {
        m_linkFlags.erase(header.ifi_index);
        return NetworkNews::Changed;
    }
    const unsigned state = header.ifi_flags & kLinkStateFlags;
    const auto [known, added] = m_linkFlags.try_emplace(header.ifi_index, state);
    if (!added) {
        if (known->second == state)
            return NetworkNews::None;
        known->second = state;
    }
    return (state & kLinkRunningFlags) == kLinkRunningFlags ? NetworkNews::Arrived
                                                            : NetworkNews::Changed;
}

// A new address or route counts once, and its removal always: it may have been there before
// the watch began.
NetworkNews NetworkWatch::KeyedMessage(bool isNew, std::string key)
{
    if (key.empty())
        return NetworkNews::None;
    if (isNew)
        return m_known.insert(std::move(key)).second ? NetworkNews::Arrived : NetworkNews::None;
    m_known.erase(key);
    return NetworkNews::Changed;
}

} // namespace platform
