#pragma once

#include <algorithm>
#include <cstddef>
#include <linux/netlink.h>

namespace platform {

// The steps over the messages of one netlink datagram, as NLMSG_OK and NLMSG_NEXT take them,
// with the count of bytes left kept unsigned like the kernel's message lengths: the macros
// compare the two with a signed count.

/// True when a whole message starts at `message`, with `remaining` bytes left in the datagram.
inline bool MessageFits(const nlmsghdr* message, std::size_t remaining)
{
    return remaining >= sizeof(nlmsghdr) && message->nlmsg_len >= sizeof(nlmsghdr)
           && message->nlmsg_len <= remaining;
}

/// The message after `message`, with `remaining` lessened by the aligned length of this one.
inline const nlmsghdr* NextMessage(const nlmsghdr* message, std::size_t& remaining)
{
    const std::size_t step = std::min<std::size_t>(NLMSG_ALIGN(message->nlmsg_len), remaining);
    remaining -= step;
    return reinterpret_cast<const nlmsghdr*>(reinterpret_cast<const char*>(message) + step);
}

} // namespace platform
