#pragma once

#include <optional>
#include <string>

namespace lsc {

/// What an identifier was taken for: the test that found it, or for one not found, the last
/// test that its text led to.
enum class IdentifierKind
{
    UserName,
    Directory,
    File,
    WebAddress,
    Gateway,
    Share,
    Wifi,
    Host,
};

/// The kind as a word for people: "user", "directory", "file", "web address", "gateway",
/// "share", "wifi", "host".
const char* KindName(IdentifierKind kind);

/// The hardware address of "gateway:aa:bb:cc:dd:ee:ff" (the word in any letter case; the
/// address as ParseHardwareAddress reads it), as the text "aa:bb:cc:dd:ee:ff"; else nothing.
std::optional<std::string> GatewayForm(const std::string& identifier);

/// The address "smb://server/share[/folder...]" of "\\server\share[\folder...]" or of
/// "smb://server/share[/folder...]" (the scheme in any letter case); else nothing. The server
/// is a host name or an IPv4 address; every byte of the share and folder names other than
/// letters, digits and "-._~" is percent-encoded, so no text can add a user, a password or
/// options to the address.
std::optional<std::string> ShareForm(const std::string& identifier);

} // namespace lsc
