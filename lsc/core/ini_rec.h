#pragma once

#include <cstdint>
#include <string>

namespace lsc {

/// The current profile: the half of the record that LoadProfile replaces.
struct ProfileHalf
{
    std::string ProfileName;
    std::string HostName;
    std::string Execute;
    std::string Parameters;
    bool DoIfFound = false;
    bool OnceAday = false;
    std::int32_t NumberOfDays = 0;
    std::string LastRunDate;

    bool operator==(const ProfileHalf&) const = default;
};

/// The program settings: the half of the record that LoadSettings replaces.
struct SettingsHalf
{
    bool LoadWithWindows = false;
    bool StayInMemory = false;
    std::int32_t RepeatMinutes = 0;
    bool HideBatch = false;
    bool ShowIcon = false;
    std::string DefaultEditor;
    std::string DefaultExecDir;
    /// Scan at once when the network changes or the computer wakes, while resident.
    bool ScanOnNetworkChange = false;
    /// The most the first scan of /execute waits for the network to come up; 0 or less never
    /// waits.
    std::int32_t WaitForNetworkSeconds = 0;

    bool operator==(const SettingsHalf&) const = default;
};

/// The current profile and the program settings: the one record the program works on. Until
/// the first load every text is empty, every flag false and every number 0.
struct TIniRec : ProfileHalf, SettingsHalf
{
};

} // namespace lsc
