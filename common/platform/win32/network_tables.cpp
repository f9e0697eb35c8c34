/*
 * Turns the system's routing and neighbour tables, IPv4 and IPv6 together, into plain lists. Both
 * queries take the same path: the system allocates a table, the rows are copied out with the help
 * of AddressOf, and the table is freed. A failed query gives an empty list, just as a table with
 * no fitting rows does.
 */
#include "common/platform/network_tables.h"

// The IP helper's tables need the socket types before them.
// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

namespace platform {

namespace {

NetworkAddress AddressOf(const SOCKADDR_INET& address)
{
    if (address.si_family == AF_INET) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address.Ipv4.sin_addr);
        return NetworkAddress(bytes, bytes + 4);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address.Ipv6.sin6_addr);
    return NetworkAddress(bytes, bytes + 16);
}

bool IsUnspecified(const NetworkAddress& address)
{
    for (const std::uint8_t byte : address) {
        if (byte != 0)
            return false;
    }
    return true;
}

} // namespace

// Routes of prefix length 0 are the default routes; one without a next hop goes straight onto
// a link and names no gateway.
std::vector<DefaultGateway> DefaultGateways()
{
    std::vector<DefaultGateway> v4;
    std::vector<DefaultGateway> v6;
    MIB_IPFORWARD_TABLE2* table = nullptr;
    if (GetIpForwardTable2(AF_UNSPEC, &table) != NO_ERROR)
        return {};
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        // The row lies inside the system's table, so whatever is kept must be copied before
        // FreeMibTable.
        const MIB_IPFORWARD_ROW2& row = table->Table[i];
        if (row.DestinationPrefix.PrefixLength != 0)
            continue;
        DefaultGateway gateway{AddressOf(row.NextHop), static_cast<int>(row.InterfaceIndex)};
        if (IsUnspecified(gateway.address))
            continue;
        (row.NextHop.si_family == AF_INET ? v4 : v6).push_back(std::move(gateway));
    }
    FreeMibTable(table);
    // IPv4 gateways come first, each family in table order: rows v6 A, v4 B, v6 C give B, A, C.
    v4.insert(v4.end(), v6.begin(), v6.end());
    return v4;
}

std::vector<Neighbour> Neighbours()
{
    std::vector<Neighbour> neighbours;
    MIB_IPNET_TABLE2* table = nullptr;
    if (GetIpNetTable2(AF_UNSPEC, &table) != NO_ERROR)
        return neighbours;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2& row = table->Table[i];
        Neighbour neighbour;
        neighbour.address = AddressOf(row.Address);
        neighbour.interfaceIndex = static_cast<int>(row.InterfaceIndex);
        // An unreachable or incomplete neighbour is still listed, but with an empty hardware
        // address.
        if (row.PhysicalAddressLength > 0 && row.State != NlnsUnreachable
            && row.State != NlnsIncomplete)
            neighbour.hardwareAddress.assign(row.PhysicalAddress,
                                             row.PhysicalAddress + row.PhysicalAddressLength);
        // Other states, such as stale, keep their hardware address yet do not count as confirmed.
        neighbour.confirmed = row.State == NlnsReachable || row.State == NlnsPermanent;
        neighbours.push_back(std::move(neighbour));
    }
    FreeMibTable(table);
    return neighbours;
}

} // namespace platform
