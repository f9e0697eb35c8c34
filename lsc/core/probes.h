#pragma once

#include "common/net/download.h"

#include <string>

namespace lsc {

/// The scratch file of the web-address probe, in the temporary folder. It is made without
/// a name where the system allows, else under this name with a unique suffix, removed at once.
inline constexpr const char* kUrlScratchFile = "lsc.tmp";

/// A web-address probe ends within this time, connection included, and reads at most this
/// much: a server that trickles or never stops can hold neither a scan nor the disk. Data
/// beyond the cap counts as found, since the address answered.
inline constexpr net::DownloadLimits kUrlProbeLimits{.connectTime = std::chrono::seconds(30),
                                                     .stallTime = std::chrono::seconds(30),
                                                     .totalTime = std::chrono::seconds(30),
                                                     .maxBytes = 1024 * 1024};

/// Equal to the name of the user we run as, ignoring the case of A to Z.
bool IsCurrentUser(const std::string& identifier);
bool LooksLikeUrl(const std::string& identifier);
/// True when the address could be downloaded (into the private scratch file) within `limits`.
bool ProbeUrl(const std::string& address, const net::DownloadLimits& limits = kUrlProbeLimits);
/// The web-address probe: an echo to the text, then the download, both within the total time
/// of kUrlProbeLimits, name look-ups included.
bool ProbeWebAddress(const std::string& address);

} // namespace lsc
