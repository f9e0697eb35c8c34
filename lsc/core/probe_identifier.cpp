#include "lsc/core/probe_identifier.h"

#include "common/net/echo.h"
#include "common/net/gateway.h"
#include "common/net/smb_share.h"
#include "common/platform/files.h"
#include "lsc/core/probes.h"
#include "lsc/core/wifi_identifier.h"

namespace lsc {

// The first tests keep the order they always had, so nothing they found changes its meaning:
// the user, a folder, a file, then a web address (echo first, then the download). The Wi-Fi,
// gateway and share forms come after the files, so a file or folder of such a name is still found
// as one, and before the plain host test, which could never find such texts. The Wi-Fi form goes
// before the web address, which no text of that form could ever be found as.
ProbeOutcome ProbeWithKind(const std::string& identifier, std::string* seen)
{
    if (IsCurrentUser(identifier))
        return {IdentifierKind::UserName, true};
    if (platform::DirectoryExists(identifier))
        return {IdentifierKind::Directory, true};
    if (platform::FileMatchExists(identifier))
        return {IdentifierKind::File, true};
    if (const std::optional<WifiIdentifier> wifi = WifiForm(identifier)) {
        const platform::WifiReading reading = platform::ReadWifiConnections();
        if (seen != nullptr)
            *seen = DescribeWifi(reading);
        return {IdentifierKind::Wifi, WifiMatches(*wifi, reading)};
    }
    if (LooksLikeUrl(identifier))
        return {IdentifierKind::WebAddress, ProbeWebAddress(identifier)};
    if (const std::optional<std::string> gateway = GatewayForm(identifier))
        return {IdentifierKind::Gateway,
                net::DefaultGatewayHas(*net::ParseHardwareAddress(*gateway))};
    if (const std::optional<std::string> share = ShareForm(identifier))
        return {IdentifierKind::Share, net::ShareCanBeListed(*share)};
    return {IdentifierKind::Host, net::EchoHost(identifier)};
}

bool ProbeIdentifier(const std::string& identifier)
{
    return ProbeWithKind(identifier).found;
}

} // namespace lsc
