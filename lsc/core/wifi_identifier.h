#pragma once

#include "common/platform/wifi.h"

#include <optional>
#include <string>

namespace lsc {

/// A Wi-Fi identifier: "wifi:NAME" for a network of that name (SSID), or
/// "wifi[aa:bb:cc:dd:ee:ff]:NAME" for that network through one access point. The word is read
/// in any letter case and the address as ParseHardwareAddress reads it. NAME is all the rest,
/// byte for byte, so a name may hold "@", ":", "]", "*" or "?" as it is.
struct WifiIdentifier
{
    std::string ssid;
    /// "aa:bb:cc:dd:ee:ff" in small letters; empty when any access point will do.
    std::string accessPoint;
};

/// The Wi-Fi identifier that `identifier` is written as; else nothing.
std::optional<WifiIdentifier> WifiForm(const std::string& identifier);

/// True when one of the networks has the identifier's name exactly (bytes and letter case) and,
/// when the identifier names one, its access point. A network whose name the system does not
/// know (hidden, and never told) matches nothing.
bool WifiMatches(const WifiIdentifier& wifi, const platform::WifiReading& reading);

/// What the reading saw, for people: each name in quotes, as a terminal may show it
/// (`text::TerminalText`: a name that is not UTF-8 read as Windows-1252, control characters
/// escaped), with its access point after "at"; "none" when nothing is connected; else why
/// nothing could be read.
std::string DescribeWifi(const platform::WifiReading& reading);

} // namespace lsc
