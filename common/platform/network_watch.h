#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {

/// What a read of the kernel's news found, judged by its last change: whether the network
/// has just become usable, or whether more news is likely to follow.
enum class NetworkNews
{
    None,    ///< nothing that can move the computer into another network
    Arrived, ///< a link began to run, or an address or a default route was added
    Changed, ///< something went away, a link is not running yet, or the kernel dropped news
};

/// Watches the kernel's network configuration for the changes that can move the computer into
/// another network: a link going up or down, an IPv4 or IPv6 address coming or going, and a
/// default route coming or going. Repeats of what is known already (an address whose lifetime
/// was renewed, a link whose counters changed) are no change.
class NetworkWatch
{
public:
    /// Opens the watch; `IsOpen` tells whether that worked.
    NetworkWatch();
    ~NetworkWatch();
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    /// A descriptor that becomes readable when the kernel has news; -1 when not open.
    int Descriptor() const { return m_fd; }
    /// Reads all the news there is without waiting; what its last change was, or `None`.
    NetworkNews ReadChanges();

private:
    NetworkNews Consider(const std::uint8_t* message, std::size_t size);
    NetworkNews LinkMessage(std::uint16_t type, const std::uint8_t* message, std::size_t size);
    NetworkNews KeyedMessage(bool isNew, std::string key);

    int m_fd = -1;
    /// The up and carrier flags of every link seen so far, by interface index.
    std::map<int, unsigned> m_linkFlags;
    /// The addresses and default routes seen so far.
    std::set<std::string> m_known;
};

} // namespace platform
