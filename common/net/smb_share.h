#pragma once

#include <chrono>
#include <string>

namespace net {

/// A share probe gives up after this time, also against a host that drops every packet.
inline constexpr std::chrono::milliseconds kShareProbeTime{5000};

/// False when the program was built without SMB support, so that callers can say why a share
/// is never found.
bool ShareProbeAvailable();

/// True when the share at `url` ("smb://server/share", maybe with a folder after it) can be
/// listed, as a guest or with the user's own Samba credentials file (`~/.smbcredentials`,
/// lines `username=`, `password=` and `domain=`), within `timeLimit`.
bool ShareCanBeListed(const std::string& url,
                      std::chrono::milliseconds timeLimit = kShareProbeTime);

} // namespace net
