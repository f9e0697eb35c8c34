// Which names are handed to the system's resolver, and in which order their addresses are
// asked for; address_lookup.cpp of each system does the asking.

#include "common/net/resolve.h"

#include "common/net/address_lookup.h"

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace net {

namespace {

// The longest interface name the systems allow, with its terminating NUL.
constexpr std::size_t kInterfaceNameSize = 16;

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

// An IPv6 literal, with an optional "%" and an interface name or number. Only the characters
// are checked here: such text goes to the resolver as a numeric address alone, which reads it
// wholly and asks no name service, and no host name holds a ":".
bool LooksLikeIPv6Literal(const std::string& name)
{
    if (name.find('\0') != std::string::npos)
        return false;
    const std::string::size_type percent = name.find('%');
    const std::string address = name.substr(0, percent);
    if (address.find(':') == std::string::npos
        || address.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
        return false;
    if (percent == std::string::npos)
        return true;
    const std::string interfaceName = name.substr(percent + 1);
    if (interfaceName.empty() || interfaceName.size() >= kInterfaceNameSize)
        return false;
    for (const char c : interfaceName) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '%')
            return false;
    }
    return true;
}

// What a look-up on its own thread hands back. Both the thread and the caller hold it, so the
// thread can finish after the caller has stopped waiting.
struct PendingLookUp
{
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<IpAddress> address;
};

// Runs `lookUp` and waits for it until `deadline`. A name server that never answers holds
// the system's resolver for its time-out, times its attempts, times the search domains, far
// beyond a probe's bound; abandoning the thread is the only way to stop waiting that keeps
// the resolver's rules.
std::optional<IpAddress> AskBefore(Deadline deadline,
                                   std::function<std::optional<IpAddress>()> lookUp)
{
    if (deadline == kNoDeadline)
        return lookUp();
    if (std::chrono::steady_clock::now() >= deadline)
        return std::nullopt;
    const auto pending = std::make_shared<PendingLookUp>();
    try {
        std::thread([pending, lookUp = std::move(lookUp)] {
            std::optional<IpAddress> address = lookUp();
            const std::lock_guard lock(pending->mutex);
            pending->address = address;
            pending->done = true;
            pending->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the look-up could not keep the deadline, so it is not made.
        return std::nullopt;
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->answered.wait_until(lock, deadline, [&pending] { return pending->done; }))
        return std::nullopt;
    return pending->address;
}

} // namespace

std::optional<IPv4Address> ResolveHostAddress(const std::string& name, Deadline deadline)
{
    if (!IsAskableName(name))
        return std::nullopt;
    std::optional<IpAddress> address = LookUpFirstAddress(name, AddressFamily::IPv4, true);
    if (!address)
        address = AskBefore(
            deadline, [name] { return LookUpFirstAddress(name, AddressFamily::IPv4, false); });
    if (!address)
        return std::nullopt;
    return address->V4();
}

std::optional<IpAddress> ResolveEchoTarget(const std::string& name, Deadline deadline)
{
    if (LooksLikeIPv6Literal(name))
        return LookUpFirstAddress(name, AddressFamily::IPv6, true);
    if (!IsAskableName(name))
        return std::nullopt;
    if (const std::optional<IpAddress> v4 = LookUpFirstAddress(name, AddressFamily::IPv4, true))
        return v4;
    return AskBefore(deadline, [name]() -> std::optional<IpAddress> {
        if (const std::optional<IpAddress> v4 =
                LookUpFirstAddress(name, AddressFamily::IPv4, false))
            return v4;
        return LookUpFirstAddress(name, AddressFamily::IPv6, false);
    });
}

} // namespace net
