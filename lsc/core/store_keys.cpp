#include "lsc/core/store_keys.h"

#include "common/ini/ini_accessor.h"
#include "lsc/core/network_wait.h"
#include "lsc/core/program_rule.h"
#include "lsc/core/store.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

namespace lsc {

namespace {

/// The default of "DefaultExecDir": the program's folder, known only when the settings are read.
struct ProgramFolder
{
};

/// A key that no control sets: the settings are read with it, and a write leaves it as the user
/// typed it, or absent.
struct ReadOnly
{
};

template <typename Half> class Key
{
public:
    constexpr Key(std::string_view name, bool Half::*field, bool defaultValue)
        : m_name(name), m_field(field), m_default(defaultValue)
    {
    }
    constexpr Key(std::string_view name, bool Half::*field, bool defaultValue, ReadOnly)
        : m_name(name), m_field(field), m_default(defaultValue), m_written(false)
    {
    }
    constexpr Key(std::string_view name, std::int32_t Half::*field, std::int32_t defaultValue)
        : m_name(name), m_field(field), m_default(defaultValue)
    {
    }
    constexpr Key(std::string_view name, std::int32_t Half::*field, std::int32_t defaultValue,
                  ReadOnly)
        : m_name(name), m_field(field), m_default(defaultValue), m_written(false)
    {
    }
    constexpr Key(std::string_view name, std::string Half::*field, std::string_view defaultValue)
        : m_name(name), m_field(field), m_default(defaultValue)
    {
    }
    constexpr Key(std::string_view name, std::string Half::*field, ProgramFolder)
        : m_name(name), m_field(field), m_default(ProgramFolder{})
    {
    }

    constexpr std::string_view Name() const { return m_name; }

    /// Reads the key asked for at `index` of `values`. A text goes into the field's own
    /// buffer, which a scan's loads use again for every profile.
    void Read(const ini::SectionValues& values, std::size_t index, const std::string& programFolder,
              Half& half) const
    {
        std::visit(
            [&](auto field) {
                using Value = std::remove_reference_t<decltype(half.*field)>;
                if constexpr (std::is_same_v<Value, bool>)
                    half.*field = values.ReadBoolAt(index, std::get<bool>(m_default));
                else if constexpr (std::is_same_v<Value, std::int32_t>)
                    half.*field = values.ReadIntegerAt(index, std::get<std::int32_t>(m_default));
                else
                    (half.*field).assign(values.ReadStringAt(index, DefaultText(programFolder)));
            },
            m_field);
    }

    void Write(ini::IniAccessor& ini, std::string_view section, const Half& half) const
    {
        if (!m_written)
            return;
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(half.*field)>;
                if constexpr (std::is_same_v<Value, bool>)
                    ini.WriteBool(section, m_name, half.*field);
                else if constexpr (std::is_same_v<Value, std::int32_t>)
                    ini.WriteInteger(section, m_name, half.*field);
                else
                    ini.WriteString(section, m_name, half.*field);
            },
            m_field);
    }

    void SetDefault(Half& half) const
    {
        std::visit(
            [&](auto field) {
                using Value = std::remove_reference_t<decltype(half.*field)>;
                if constexpr (std::is_same_v<Value, std::string>)
                    half.*field = std::string(DefaultText({}));
                else
                    half.*field = std::get<Value>(m_default);
            },
            m_field);
    }

private:
    std::string_view DefaultText(std::string_view programFolder) const
    {
        if (std::holds_alternative<ProgramFolder>(m_default))
            return programFolder;
        return std::get<std::string_view>(m_default);
    }

    std::string_view m_name;
    std::variant<bool Half::*, std::int32_t Half::*, std::string Half::*> m_field;
    std::variant<bool, std::int32_t, std::string_view, ProgramFolder> m_default;
    bool m_written = true;
};

// The keys of the settings section, in the order in which they are written.
constexpr std::array kSettingsKeys{
    Key<SettingsHalf>{"LoadWithWindows", &SettingsHalf::LoadWithWindows, true},
    Key<SettingsHalf>{"StayInMemory", &SettingsHalf::StayInMemory, false},
    Key<SettingsHalf>{"RepeatMinutes", &SettingsHalf::RepeatMinutes, 15},
    Key<SettingsHalf>{"HideBatch", &SettingsHalf::HideBatch, true},
    Key<SettingsHalf>{"ShowIcon", &SettingsHalf::ShowIcon, true},
    // Stored under its historical name so that files stay exchangeable; the program maps it to
    // the desktop's text editor when it opens a file.
    Key<SettingsHalf>{"DefaultEditor", &SettingsHalf::DefaultEditor, kDesktopTextEditor},
    Key<SettingsHalf>{"DefaultExecDir", &SettingsHalf::DefaultExecDir, ProgramFolder{}},
    Key<SettingsHalf>{"ScanOnNetworkChange", &SettingsHalf::ScanOnNetworkChange, true, ReadOnly{}},
    Key<SettingsHalf>{"WaitForNetworkSeconds", &SettingsHalf::WaitForNetworkSeconds,
                      kDefaultWaitForNetworkSeconds, ReadOnly{}},
};

// The keys of a profile section, in the order in which they are written.
constexpr std::array kProfileKeys{
    Key<ProfileHalf>{"HostName", &ProfileHalf::HostName, ""},
    Key<ProfileHalf>{"Execute", &ProfileHalf::Execute, ""},
    Key<ProfileHalf>{"Parameters", &ProfileHalf::Parameters, ""},
    Key<ProfileHalf>{"DoIfFound", &ProfileHalf::DoIfFound, true},
    Key<ProfileHalf>{"OnceAday", &ProfileHalf::OnceAday, false},
    Key<ProfileHalf>{"NumberOfDays", &ProfileHalf::NumberOfDays, 1},
    Key<ProfileHalf>{kLastRunDate, &ProfileHalf::LastRunDate, ""},
};

template <typename Half, std::size_t Count>
constexpr std::array<std::string_view, Count> NamesOf(const std::array<Key<Half>, Count>& keys)
{
    std::array<std::string_view, Count> names{};
    for (std::size_t i = 0; i < Count; ++i)
        names[i] = keys[i].Name();
    return names;
}

constexpr std::array kSettingsKeyNames = NamesOf(kSettingsKeys);
constexpr std::array kProfileKeyNames = NamesOf(kProfileKeys);

// One pass over the section for all its keys: a scan loads every profile.
template <typename Half, std::size_t Count>
void ReadKeys(const ini::IniAccessor& ini, std::string_view section,
              const std::array<Key<Half>, Count>& keys, const ini::KeySet& names,
              const std::string& programFolder, Half& half)
{
    const ini::SectionValues values = ini.ReadSection(section, names);
    for (std::size_t i = 0; i < Count; ++i)
        keys[i].Read(values, i, programFolder, half);
}

} // namespace

void ReadSettingsKeys(const ini::IniAccessor& ini, const std::string& programFolder,
                      SettingsHalf& settings)
{
    static const ini::KeySet kNames(kSettingsKeyNames);
    ReadKeys(ini, kSettingsSection, kSettingsKeys, kNames, programFolder, settings);
}

void WriteSettingsKeys(ini::IniAccessor& ini, const SettingsHalf& settings)
{
    for (const Key<SettingsHalf>& key : kSettingsKeys)
        key.Write(ini, kSettingsSection, settings);
}

void ReadProfileKeys(const ini::IniAccessor& ini, const std::string& name, ProfileHalf& profile)
{
    // The names are put in the form a read compares them once, not at every profile of a scan.
    static const ini::KeySet kNames(kProfileKeyNames);
    ReadKeys(ini, name, kProfileKeys, kNames, {}, profile);
}

void WriteProfileKeys(ini::IniAccessor& ini, const std::string& name, const ProfileHalf& profile)
{
    for (const Key<ProfileHalf>& key : kProfileKeys)
        key.Write(ini, name, profile);
}

ProfileHalf NewProfile(const std::string& name)
{
    ProfileHalf profile;
    profile.ProfileName = name;
    for (const Key<ProfileHalf>& key : kProfileKeys)
        key.SetDefault(profile);
    return profile;
}

} // namespace lsc
