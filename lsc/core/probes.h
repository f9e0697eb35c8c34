#pragma once

#include <string>

namespace lsc {

/// The scratch file of the web-address probe, in the temporary folder.
inline constexpr const char* kUrlScratchFile = "lsc.tmp";

/// The first test that finds the identifier wins; the cheap local tests run before the
/// network ones, so a web address is downloaded only after its echo failed.
bool ProbeIdentifier(const std::string& identifier);

/// Equal to the name of the user we run as, ignoring the case of A to Z.
bool IsCurrentUser(const std::string& identifier);
bool LooksLikeUrl(const std::string& identifier);
/// True when the address could be downloaded (into the scratch file, removed afterwards).
bool ProbeUrl(const std::string& address);

} // namespace lsc
