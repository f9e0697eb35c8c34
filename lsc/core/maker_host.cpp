#include "lsc/core/maker_host.h"

#include "common/text/text.h"

namespace lsc {

std::string HostWithoutPort(const std::string& hostAndPort)
{
    // One colon separates a port; more than one can only be an IPv6 address, left whole.
    const std::size_t colon = hostAndPort.find(':');
    if (colon != std::string::npos && hostAndPort.find(':', colon + 1) == std::string::npos)
        return hostAndPort.substr(0, colon);
    return hostAndPort;
}

bool IsReservedHostName(const std::string& host)
{
    std::string name = text::AsciiLower(HostWithoutPort(host));
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    for (const std::string tld : {"example", "invalid", "test", "localhost"}) {
        if (name == tld
            || (name.size() > tld.size() && name.ends_with(tld)
                && name[name.size() - tld.size() - 1] == '.'))
            return true;
    }
    return false;
}

} // namespace lsc
