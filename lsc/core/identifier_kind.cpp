#include "lsc/core/identifier_kind.h"

#include "common/net/gateway.h"
#include "common/text/text.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace lsc {
namespace {

constexpr std::string_view kGatewayPrefix = "gateway:";
constexpr std::string_view kSmbScheme = "smb://";

// Admits no '@', ':', '/' or '%', so the server part cannot carry a user, a port or an escape into
// the address. The colons of an IPv6 address are refused as well.
bool IsServerName(std::string_view server)
{
    if (server.empty())
        return false;
    for (const char c : server) {
        const auto code = static_cast<unsigned char>(c);
        if (!std::isalnum(code) && c != '-' && c != '.' && c != '_')
            return false;
    }
    return true;
}

// Writes other bytes as '%' and two hex digits, high half first: a space, 0x20, becomes "%20", so
// "My Docs" gives "My%20Docs".
void AppendEncoded(std::string& url, std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (std::isalnum(code) || c == '-' || c == '.' || c == '_' || c == '~') {
            url += c;
        } else {
            url += '%';
            url += kHex[code >> 4];
            url += kHex[code & 0x0f];
        }
    }
}

// Returns at least one part, and empty parts are kept: "srv\share\" split at the backslash gives
// "srv", "share" and "". The parts are views into the caller's text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

} // namespace

const char* KindName(IdentifierKind kind)
{
    switch (kind) {
    case IdentifierKind::UserName:
        return "user";
    case IdentifierKind::Directory:
        return "directory";
    case IdentifierKind::File:
        return "file";
    case IdentifierKind::WebAddress:
        return "web address";
    case IdentifierKind::Gateway:
        return "gateway";
    case IdentifierKind::Share:
        return "share";
    case IdentifierKind::Wifi:
        return "wifi";
    case IdentifierKind::Host:
        break;
    }
    return "host";
}

// Rewrites the address as lower-case pairs joined by colons; a byte of 0x0a gives "0a", so leading
// zeros stay.
std::optional<std::string> GatewayForm(const std::string& identifier)
{
    if (identifier.size() < kGatewayPrefix.size()
        || !text::EqualsIgnoreAsciiCase(
            std::string_view(identifier).substr(0, kGatewayPrefix.size()), kGatewayPrefix))
        return std::nullopt;
    const std::optional<net::HardwareAddress> address =
        net::ParseHardwareAddress(std::string_view(identifier).substr(kGatewayPrefix.size()));
    if (!address)
        return std::nullopt;
    std::string textForm;
    static constexpr char kHex[] = "0123456789abcdef";
    for (const std::uint8_t byte : *address) {
        if (!textForm.empty())
            textForm += ':';
        textForm += kHex[byte >> 4];
        textForm += kHex[byte & 0x0f];
    }
    return textForm;
}

std::optional<std::string> ShareForm(const std::string& identifier)
{
    std::vector<std::string_view> parts;
    // The parts below point into `identifier`, which is not changed while they are in use.
    const std::string_view text = identifier;
    if (text.starts_with("\\\\"))
        parts = Split(text.substr(2), '\\');
    else if (text.size() > kSmbScheme.size()
             && text::EqualsIgnoreAsciiCase(text.substr(0, kSmbScheme.size()), kSmbScheme))
        parts = Split(text.substr(kSmbScheme.size()), '/');
    else
        return std::nullopt;
    // A trailing separator names the same folder.
    if (parts.size() > 2 && parts.back().empty())
        parts.pop_back();
    // Both a server and a share are needed. "\\srv\" splits into "srv" and "", too few for the
    // trailing part to be dropped, and is then refused for its empty share name.
    if (parts.size() < 2 || !IsServerName(parts[0]))
        return std::nullopt;
    std::string url(kSmbScheme);
    url += parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Dot names are refused rather than encoded, since the encoder leaves dots as they are and
        // ".." could lead out of the named folder.
        if (parts[i].empty() || parts[i] == "." || parts[i] == "..")
            return std::nullopt;
        url += '/';
        AppendEncoded(url, parts[i]);
    }
    return url;
}

} // namespace lsc
