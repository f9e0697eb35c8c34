// The echo to a name: its look-up and its wait share one deadline on every system, so a slow
// name server takes its time from the wait instead of adding to it.

#include "common/net/echo.h"

namespace net {

bool EchoHost(const std::string& name, std::chrono::milliseconds wait)
{
    return EchoHostBefore(name, std::chrono::steady_clock::now() + wait);
}

bool EchoHostBefore(const std::string& name, Deadline deadline)
{
    const std::optional<IpAddress> target = ResolveEchoTarget(name, deadline);
    if (!target)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left > std::chrono::milliseconds::zero() && EchoAddress(*target, left);
}

} // namespace net
