/*
 * Parses an identifier written in the Wi-Fi form, compares it with the networks a platform reading
 * lists, and describes such a reading for people. An access point's address is rewritten in one
 * fixed spelling while parsing, so that matching can compare plain strings.
 */
#include "lsc/core/wifi_identifier.h"

#include "common/net/gateway.h"
#include "common/text/display_text.h"
#include "common/text/text.h"

#include <string_view>

namespace lsc {
namespace {

constexpr std::string_view kWifiWord = "wifi";

std::string AddressText(const net::HardwareAddress& address)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : address) {
        if (!text.empty())
            text += ':';
        // High half first, and both digits even for a small byte: 0x0a gives "0a".
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    return text;
}

// Built by appending: GCC 12 warns falsely about the copy in `"\"" + std::string&&`.
std::string QuotedSsid(const std::string& ssid)
{
    std::string quoted(1, '"');
    quoted += text::TerminalText(ssid);
    quoted += '"';
    return quoted;
}

} // namespace

std::optional<WifiIdentifier> WifiForm(const std::string& identifier)
{
    const std::string_view text = identifier;
    if (!text::StartsWithIgnoreAsciiCase(text, kWifiWord) || text.size() == kWifiWord.size())
        return std::nullopt;
    std::string_view rest = text.substr(kWifiWord.size());
    WifiIdentifier wifi;
    // The size check above ensures that `rest` holds at least one character here.
    if (rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::optional<net::HardwareAddress> address =
            net::ParseHardwareAddress(rest.substr(1, close - 1));
        if (!address)
            return std::nullopt;
        wifi.accessPoint = AddressText(*address);
        // Nothing may be left after the bracket, as in "wifi[aa:bb:cc:dd:ee:ff]", so the next
        // check tests for empty before it looks at the front.
        rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != ':')
        return std::nullopt;
    wifi.ssid = rest.substr(1);
    return wifi;
}

bool WifiMatches(const WifiIdentifier& wifi, const platform::WifiReading& reading)
{
    for (const platform::WifiConnection& network : reading.networks) {
        // "wifi:" parses to an empty name, which would equal a hidden network's empty name without
        // the first test.
        if (!network.ssid.empty() && network.ssid == wifi.ssid
            && (wifi.accessPoint.empty() || network.accessPoint == wifi.accessPoint))
            return true;
    }
    return false;
}

std::string DescribeWifi(const platform::WifiReading& reading)
{
    if (!reading.error.empty())
        return reading.error;
    if (reading.networks.empty())
        return "none";
    std::string out;
    for (const platform::WifiConnection& network : reading.networks) {
        if (!out.empty())
            out += ", ";
        out += network.ssid.empty() ? std::string("a hidden network") : QuotedSsid(network.ssid);
        if (!network.accessPoint.empty())
            out += " at " + network.accessPoint;
    }
    return out;
}

} // namespace lsc
