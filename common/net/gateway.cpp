#include "common/net/gateway.h"

#include "common/net/echo.h"
#include "common/net/resolve.h"
#include "common/platform/network_tables.h"

#include <algorithm>
#include <vector>

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

/// Kept back from the echo's wait for reading the table again afterwards.
constexpr std::chrono::milliseconds kReadMargin{50};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const platform::Neighbour* EntryOf(const std::vector<platform::Neighbour>& table,
                                   const platform::DefaultGateway& gateway)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const platform::Neighbour& entry) {
            return entry.address == gateway.address
                   && entry.interfaceIndex == gateway.interfaceIndex;
        });
    return found == table.end() ? nullptr : &*found;
}

bool HasAddress(const platform::Neighbour* entry, const HardwareAddress& hardware)
{
    return entry != nullptr
           && std::equal(entry->hardwareAddress.begin(), entry->hardwareAddress.end(),
                         hardware.begin(), hardware.end());
}

IpAddress EchoTargetOf(const platform::DefaultGateway& gateway)
{
    if (gateway.address.size() == 4)
        return IPv4Address{gateway.address[0], gateway.address[1], gateway.address[2],
                           gateway.address[3]};
    IPv6Address bytes{};
    std::copy(gateway.address.begin(), gateway.address.end(), bytes.begin());
    // An IPv6 gateway is link-local, so it is reached only on its route's interface.
    return IpAddress(bytes, static_cast<std::uint32_t>(gateway.interfaceIndex));
}

} // namespace

std::optional<HardwareAddress> ParseHardwareAddress(std::string_view text)
{
    HardwareAddress bytes{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && at < text.size() && (text[at] == ':' || text[at] == '-'))
            ++at;
        if (at + 2 > text.size())
            return std::nullopt;
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
        at += 2;
    }
    if (at != text.size())
        return std::nullopt;
    return bytes;
}

bool DefaultGatewayHas(const HardwareAddress& hardware, std::chrono::milliseconds budget)
{
    const Clock::time_point deadline = Clock::now() + budget;
    const std::vector<platform::DefaultGateway> gateways = platform::DefaultGateways();
    std::vector<platform::Neighbour> table = platform::Neighbours();

    // A confirmed entry is the truth as it stands. Any other may be left over from another
    // network (an entry outlives a change of the link), so it counts only once the gateway
    // answered an echo that went to that very hardware address.
    std::vector<const platform::DefaultGateway*> unconfirmed;
    for (const platform::DefaultGateway& gateway : gateways) {
        const platform::Neighbour* entry = EntryOf(table, gateway);
        if (entry != nullptr && entry->confirmed) {
            if (HasAddress(entry, hardware))
                return true;
        } else {
            unconfirmed.push_back(&gateway);
        }
    }

    for (std::size_t i = 0; i < unconfirmed.size(); ++i) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
            - kReadMargin;
        if (left <= std::chrono::milliseconds::zero())
            return false;
        // The time left is shared out, so a gateway that never answers cannot use up the turn
        // of the next.
        const auto wait = left / static_cast<long>(unconfirmed.size() - i);
        const bool answered = EchoAddress(EchoTargetOf(*unconfirmed[i]), wait);
        table = platform::Neighbours();
        const platform::Neighbour* entry = EntryOf(table, *unconfirmed[i]);
        if (entry != nullptr && (entry->confirmed || answered) && HasAddress(entry, hardware))
            return true;
    }
    return false;
}

} // namespace net
