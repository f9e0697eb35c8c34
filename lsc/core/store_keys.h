#pragma once

#include "lsc/core/ini_rec.h"

#include <string>

namespace ini {
class IniAccessor;
}

namespace lsc {

// The keys of the INI file and the fields of the record they hold, read and written through
// one table per half, so that the order of the writes, the defaults of the reads and a new
// profile's values cannot drift apart.

/// Reads the settings section into `settings`; a missing "DefaultExecDir" reads as
/// `programFolder`.
void ReadSettingsKeys(const ini::IniAccessor& ini, const std::string& programFolder,
                      SettingsHalf& settings);
/// Writes the settings in the order of their keys. A key that no control sets is not written.
void WriteSettingsKeys(ini::IniAccessor& ini, const SettingsHalf& settings);

/// Reads the keys of the section `name` into `profile`, in one pass; `ProfileName` is left
/// as it is.
void ReadProfileKeys(const ini::IniAccessor& ini, const std::string& name, ProfileHalf& profile);
/// Writes the profile's keys into the section `name`, in the order of their keys.
void WriteProfileKeys(ini::IniAccessor& ini, const std::string& name, const ProfileHalf& profile);

/// A profile of that name whose section holds no key yet: each field at its key's default.
ProfileHalf NewProfile(const std::string& name);

} // namespace lsc
