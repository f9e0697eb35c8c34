#pragma once

#include <string>

namespace testsupport {

/// The number of profiles in `LargeLanscoutIni`, as a user with many networks might keep.
inline constexpr int kLargeProfileCount = 1000;

/// The name of profile `i` in `LargeLanscoutIni`.
std::string SampleProfileName(int i);

/// A Lanscout.ini with the settings and `kLargeProfileCount` profiles of about 150 bytes each
/// (about 150 KB in all).
std::string LargeLanscoutIni();

} // namespace testsupport
