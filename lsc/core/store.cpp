#include "lsc/core/store.h"

#include "common/ini/ini_accessor.h"
#include "common/ini/write_error.h"
#include "common/platform/file_content.h"
#include "common/platform/files.h"
#include "common/platform/paths.h"
#include "common/text/text.h"
#include "lsc/core/store_keys.h"

#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

namespace lsc {

DataFilePlace LocateDataFile(const std::string& baseName, const std::string& fileName)
{
    const std::string::size_type slash = baseName.rfind('/');
    std::string folderName = slash == std::string::npos ? baseName : baseName.substr(slash + 1);
    if (const auto dot = folderName.find('.'); dot != std::string::npos)
        folderName.erase(dot);
    folderName = std::string(text::Trim(folderName));

    std::string appData = platform::GetAppDataFolder();
    if (appData.size() > 1 && appData.back() == '/')
        appData.pop_back();

    const std::string dataFolder = appData + "/" + folderName;
    if (!platform::DirectoryExists(dataFolder))
        platform::ForceDirectories(dataFolder);

    DataFilePlace place;
    std::string candidate = dataFolder + "/" + fileName;
    if (platform::OpenOrCreateFile(candidate)) {
        place.path = std::move(candidate);
        return place;
    }
    place.refused.push_back(std::move(candidate));

    // The fallback lies in the working directory, where the usability test just found it.
    // It is returned as a full path, so that the message of a refused write names the file
    // the user has to look for.
    const std::string bare = platform::FolderOf(baseName) + fileName;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(bare, ec);
    const std::string full = ec ? bare : absolute.string();
    if (platform::OpenOrCreateFile(bare))
        place.path = full;
    else
        place.refused.push_back(full);
    return place;
}

std::string ResolveDataFile(const std::string& baseName, const std::string& fileName)
{
    return LocateDataFile(baseName, fileName).path;
}

namespace {

// The places found in the per-user folder, by application-data folder, base name and file
// name. Only such places are kept: a fallback in the working folder is located every time, so
// the per-user file is taken again as soon as it can be used.
struct KnownPlaces
{
    std::mutex mutex;
    std::map<std::string, std::string> paths;
};

KnownPlaces& ThePlaces()
{
    static KnownPlaces places;
    return places;
}

std::string PlaceKey(const std::string& baseName, const std::string& fileName)
{
    // The folder is part of the key: it follows the environment, which may change.
    return platform::GetAppDataFolder() + '\0' + baseName + '\0' + fileName;
}

std::optional<std::string> RememberedPlace(const std::string& baseName, const std::string& fileName)
{
    KnownPlaces& places = ThePlaces();
    const std::lock_guard lock(places.mutex);
    if (const auto known = places.paths.find(PlaceKey(baseName, fileName));
        known != places.paths.end())
        return known->second;
    return std::nullopt;
}

} // namespace

DataFilePlace LocateDataFileAgain(const std::string& baseName, const std::string& fileName)
{
    DataFilePlace place = LocateDataFile(baseName, fileName);
    KnownPlaces& places = ThePlaces();
    const std::lock_guard lock(places.mutex);
    if (place.refused.empty() && !place.path.empty())
        places.paths[PlaceKey(baseName, fileName)] = place.path;
    else
        places.paths.erase(PlaceKey(baseName, fileName));
    return place;
}

std::string KnownDataFile(const std::string& baseName, const std::string& fileName)
{
    if (std::optional<std::string> known = RememberedPlace(baseName, fileName))
        return std::move(*known);
    return LocateDataFileAgain(baseName, fileName).path;
}

namespace {

// A read needs a file that is there: a known place whose file has gone (its folder removed,
// say) is located again at once, which makes the folder and the file anew. The stamp that shows
// the file is there also tells the parse cache which version it is, so one look serves both;
// `look` gets it when given.
ini::IniAccessor ReadIni(DataFilePlace& place, std::optional<platform::FileStamp>* look = nullptr)
{
    std::optional<std::string> known = RememberedPlace(kProductName, kIniFileName);
    if (const std::optional<platform::FileStamp> stamp =
            known ? platform::StampFile(*known) : std::nullopt) {
        place = {std::move(*known), {}};
        if (look)
            *look = stamp;
        return ini::IniAccessor(place.path, *stamp);
    }
    place = LocateDataFileAgain(kProductName, kIniFileName);
    return ini::IniAccessor(place.path);
}

// With no usable place for the file there is nothing a write could change, so the write
// operations refuse at once with the message the user would see for a refused file.
std::string WritablePath(const DataFilePlace& place)
{
    if (place.path.empty())
        throw ini::WriteError(std::string("Unable to write to ") + kIniFileName);
    return place.path;
}

} // namespace

std::string LocateIniForWriting()
{
    return WritablePath(LocateDataFileAgain(kProductName, kIniFileName));
}

std::string Store::WritableIniPath()
{
    // Writes check the place in full, as the first operation did: a file that became
    // read-only sends them to the fallback, as it would have in a fresh process.
    m_iniPlace = LocateDataFileAgain(kProductName, kIniFileName);
    return WritablePath(m_iniPlace);
}

std::string Store::IniFallbackNotice() const
{
    const std::vector<std::string>& refused = m_iniPlace.refused;
    if (refused.empty())
        return {};
    if (m_iniPlace.path.empty()) {
        std::string notice = "cannot open " + refused.front();
        for (std::size_t i = 1; i < refused.size(); ++i)
            notice += " nor " + refused[i];
        return notice + " for writing; no settings or profiles are read or saved";
    }
    return "cannot open " + refused.front() + " for writing; using " + m_iniPlace.path + " instead";
}

void Store::LoadSettings()
{
    const ini::IniAccessor ini = ReadIni(m_iniPlace);
    // Computed at every call: the executable may have moved since the last one.
    ReadSettingsKeys(ini, platform::FolderOf(platform::GetExecutablePath()), m_record);
}

void Store::SaveSettings()
{
    ini::IniAccessor ini(WritableIniPath());
    WriteSettingsKeys(ini, m_record);
    ini.Commit();
}

void Store::ListSections()
{
    ini::SectionList list = ReadIni(m_iniPlace).ReadSectionList();
    m_sectionNames = std::move(list.listed);
    m_sectionsBeyondList = std::move(list.beyond);
}

bool Store::SectionListWouldHold(const std::string& name)
{
    return ini::SectionListWouldHold(ReadSectionList(), name);
}

ini::SectionList Store::ReadSectionList()
{
    return ReadIni(m_iniPlace).ReadSectionList();
}

void Store::LoadProfile(const std::string& name)
{
    // The name becomes the current profile even when the file has no such section.
    m_record.ProfileName = name;
    ReadProfileKeys(ReadIni(m_iniPlace), name, m_record);
}

void Store::LoadProfileInScan(const std::string& name)
{
    m_record.ProfileName = name;
    // Only a look at the place the store reads from now serves: a write in between may have
    // sent it to the fallback.
    const auto now = std::chrono::steady_clock::now();
    if (m_look && now - m_look->at < kLookServes && m_look->path == m_iniPlace.path) {
        ReadProfileKeys(ini::IniAccessor(m_iniPlace.path, m_look->stamp), name, m_record);
        return;
    }
    std::optional<platform::FileStamp> stamp;
    const ini::IniAccessor ini = ReadIni(m_iniPlace, &stamp);
    m_look = stamp ? std::optional(Look{m_iniPlace.path, *stamp, now}) : std::nullopt;
    ReadProfileKeys(ini, name, m_record);
}

void Store::SaveProfile(const std::string& name)
{
    ini::IniAccessor ini(WritableIniPath());
    WriteProfileKeys(ini, name, m_record);
    ini.Commit();
}

void Store::SaveLastRunDate(const std::string& name)
{
    // One key in one commit: whatever another process or an editor changed in the profile
    // since it was loaded (a probe can take seconds) stays as they left it.
    ini::IniAccessor ini(WritableIniPath());
    ini.WriteString(name, kLastRunDate, m_record.LastRunDate);
    ini.Commit();
}

void Store::EraseProfile(const std::string& name)
{
    // An empty name stands for "no current profile", so deleting it must leave the file
    // alone rather than remove a section that happens to be headed "[]".
    if (name.empty())
        return;
    ini::IniAccessor ini(WritableIniPath());
    ini.EraseSection(name);
    ini.Commit();
}

} // namespace lsc
