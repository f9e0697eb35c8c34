#include "lsc/core/wifi_identifier.h"

#include "common/net/gateway.h"
#include "common/text/text.h"

#include <array>
#include <cstdio>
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
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    return text;
}

// The length of the UTF-8 sequence of a printable character that starts at `at`; 0 when the
// bytes there are not one (a control character, a stray or overlong byte, a cut sequence).
std::size_t PrintableSequence(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0x20 && lead < 0x7f)
        return 1;
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    static constexpr std::array<char32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
    const bool controlOrInvalid = code < kSmallest[length] || code > 0x10ffff
                                  || (code >= 0xd800 && code <= 0xdfff)
                                  || (code >= 0x80 && code < 0xa0);
    return controlOrInvalid ? 0 : length;
}

} // namespace

std::optional<WifiIdentifier> WifiForm(const std::string& identifier)
{
    const std::string_view text = identifier;
    if (!text::StartsWithIgnoreAsciiCase(text, kWifiWord) || text.size() == kWifiWord.size())
        return std::nullopt;
    std::string_view rest = text.substr(kWifiWord.size());
    WifiIdentifier wifi;
    if (rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::optional<net::HardwareAddress> address =
            net::ParseHardwareAddress(rest.substr(1, close - 1));
        if (!address)
            return std::nullopt;
        wifi.accessPoint = AddressText(*address);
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
        if (!network.ssid.empty() && network.ssid == wifi.ssid
            && (wifi.accessPoint.empty() || network.accessPoint == wifi.accessPoint))
            return true;
    }
    return false;
}

std::string QuotedSsid(const std::string& ssid)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < ssid.size();) {
        const char c = ssid[at];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
            ++at;
            continue;
        }
        const std::size_t length = PrintableSequence(ssid, at);
        if (length == 0) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", static_cast<unsigned char>(c));
            out += escaped.data();
            ++at;
            continue;
        }
        out.append(ssid, at, length);
        at += length;
    }
    return out + "\"";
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
