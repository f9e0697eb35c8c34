#pragma once

#include "common/ini/section_list.h"
#include "common/platform/file_content.h"
#include "lsc/core/ini_rec.h"
#include "lsc/core/product_names.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lsc {

inline constexpr const char* kIniFileName = "Lanscout.ini";
inline constexpr const char* kLogFileName = "Lanscout.log";
inline constexpr const char* kSettingsSection = "settings";
inline constexpr const char* kLastRunDate = "LastRunDate";

/// Where a data file was found a place.
struct DataFilePlace
{
    /// The full path of the file; empty when no usable place was found.
    std::string path;
    /// The places tried before it that could not be opened for writing, in order.
    std::vector<std::string> refused;
};

/// The data file in the per-user folder named after `baseName`, creating the folder and an
/// empty file when missing; else the bare file name in the working directory when that is
/// usable; else no path.
DataFilePlace LocateDataFile(const std::string& baseName, const std::string& fileName);

/// `LocateDataFile`'s path alone.
std::string ResolveDataFile(const std::string& baseName, const std::string& fileName);

/// `LocateDataFile`, which also remembers the place for `KnownDataFile` when it is the
/// per-user one (and forgets it when not).
DataFilePlace LocateDataFileAgain(const std::string& baseName, const std::string& fileName);

/// The place `LocateDataFileAgain` last found in the per-user folder for these names (in this
/// environment), without looking at the disk; located when none is known. A caller whose use
/// of the path fails calls `LocateDataFileAgain`, which makes a removed folder again.
/// Thread-safe.
std::string KnownDataFile(const std::string& baseName, const std::string& fileName);

/// The data file located in full for a write (`LocateDataFileAgain`); throws
/// `ini::WriteError` when no place can be written. Thread-safe.
std::string LocateIniForWriting();

/// The store of settings and profiles in Lanscout.ini. Every operation reads or writes the
/// file once, so changes by another process are seen by the next one (by a scan's loads, within
/// `kLookServes`). Reads use the file's
/// known place while the file is there and locate it again when not; writes locate it anew.
/// Writes throw `ini::WriteError` when refused.
class Store
{
public:
    void LoadSettings();
    void SaveSettings();
    void ListSections();
    /// Every section name of the file as it is now, in file order, split where the section
    /// list ends; the cache of `SectionNames` is left as it is.
    ini::SectionList ReadSectionList();
    void LoadProfile(const std::string& name);
    /// `LoadProfile` for the loads of a scan, which follow one another within microseconds: a
    /// look at the file's stamp that one of them took less than `kLookServes` ago serves the
    /// next as well. A change by another process is seen by the loads that begin that long
    /// after it.
    void LoadProfileInScan(const std::string& name);
    void SaveProfile(const std::string& name);
    /// Writes `LastRunDate` of the record into that section and nothing else, as one commit.
    void SaveLastRunDate(const std::string& name);
    void EraseProfile(const std::string& name);

    /// One line that tells why the INI file is not where it belongs, when the last operation
    /// could not open the per-user file for writing; empty when it could.
    std::string IniFallbackNotice() const;

    /// The cache that ListSections fills, `settings` included, in file order.
    const std::vector<std::string>& SectionNames() const { return m_sectionNames; }
    /// The sections that ListSections found beyond the section list, which no scan reads.
    const std::vector<std::string>& SectionsBeyondList() const { return m_sectionsBeyondList; }
    /// True when a profile of this name, made now, would be in the section list of the file
    /// as it stands (`ini::SectionListWouldHold`), so a scan and the next start would see it.
    bool SectionListWouldHold(const std::string& name);
    TIniRec& Record() { return m_record; }
    const TIniRec& Record() const { return m_record; }
    /// The half of the record that the profile editor works on.
    ProfileHalf& Profile() { return m_record; }
    const ProfileHalf& Profile() const { return m_record; }
    /// The half of the record that the settings page works on.
    SettingsHalf& Settings() { return m_record; }
    const SettingsHalf& Settings() const { return m_record; }

    /// How long a scan's look at the file serves its next loads. A look costs a system call,
    /// as much as the probe of a local folder; nobody can time an edit against a scan as finely,
    /// and a probe that waits (a host, a web address, a slow share) outlasts it.
    static constexpr std::chrono::milliseconds kLookServes{1};

private:
    // A look at the file by a load of a scan: where it was, its stamp, and when it was taken.
    struct Look
    {
        std::string path;
        platform::FileStamp stamp;
        std::chrono::steady_clock::time_point at;
    };

    std::string WritableIniPath();

    TIniRec m_record;
    DataFilePlace m_iniPlace;
    std::vector<std::string> m_sectionNames;
    std::vector<std::string> m_sectionsBeyondList;
    std::optional<Look> m_look;
};

} // namespace lsc
