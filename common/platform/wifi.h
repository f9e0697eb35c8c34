#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform {

/// A Wi-Fi network the computer is connected to.
struct WifiConnection
{
    /// The network's name (SSID) as its bytes, which need not be UTF-8; empty for a hidden
    /// network whose name nobody told the system.
    std::string ssid;
    /// The access point's hardware address as "aa:bb:cc:dd:ee:ff" in small letters; empty
    /// when the system does not say.
    std::string accessPoint;
};

/// What the system said about the computer's Wi-Fi connections.
struct WifiReading
{
    /// Every Wi-Fi network connected right now, one per connected interface.
    std::vector<WifiConnection> networks;
    /// Why nothing could be read (no connection manager, none answering); empty when the
    /// system answered, also when it answered that nothing is connected.
    std::string error;
};

/// A Wi-Fi reading ends within this time, also against a service that never answers.
inline constexpr std::chrono::milliseconds kWifiAnswerTime{1000};

/// The Wi-Fi networks the computer is connected to right now, read without any privilege
/// (on Linux from NetworkManager on the system bus, on Windows from the WLAN service), within
/// `answerTime`. The library that speaks to the service is loaded by the first call.
WifiReading ReadWifiConnections(std::chrono::milliseconds answerTime = kWifiAnswerTime);

} // namespace platform
