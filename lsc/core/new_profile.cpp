#include "lsc/core/new_profile.h"

#include "common/ini/section_list.h"
#include "common/text/text.h"
#include "lsc/core/store.h"

#include <algorithm>

namespace lsc {

namespace {

// The names that the profile list shows: every section but the settings, as the file writes it.
bool IsListedAs(const std::vector<std::string>& sectionNames, const std::string& name)
{
    return std::any_of(sectionNames.begin(), sectionNames.end(), [&](const std::string& section) {
        return section != kSettingsSection && text::EqualsIgnoreAsciiCase(section, name);
    });
}

} // namespace

NewProfileVerdict JudgeNewProfileName(Store& store, const std::string& name)
{
    if (name.empty())
        return NewProfileVerdict::Ignore;
    // The file decides, as it is now; the names read at the last listing count as well, so the
    // list never shows one name twice when another program removed a section meanwhile.
    const ini::SectionList sections = store.ReadSectionList();
    if (IsListedAs(sections.listed, name) || IsListedAs(sections.beyond, name)
        || IsListedAs(store.SectionNames(), name))
        return NewProfileVerdict::Exists;
    if (IsRefusedProfileName(name))
        return NewProfileVerdict::Refused;
    if (!ini::SectionListWouldHold(sections, name))
        return NewProfileVerdict::NoRoom;
    return NewProfileVerdict::Add;
}

std::string NewProfileMessage(NewProfileVerdict verdict)
{
    switch (verdict) {
    case NewProfileVerdict::Exists:
        return "Profile name alreay exists, choose another profile name.";
    case NewProfileVerdict::Refused:
        return "A profile name cannot be \"settings\", cannot hold \"[\", \"]\" or control "
               "characters, and cannot begin or end with a blank.";
    case NewProfileVerdict::NoRoom:
        return "The profile list is full: the names of all profiles together may take up to "
               + std::to_string(ini::kSectionListBytes)
               + " bytes, so a profile of this name would not be shown or scanned. Delete a "
                 "profile or choose a shorter name.";
    case NewProfileVerdict::Add:
    case NewProfileVerdict::Ignore:
        break;
    }
    return {};
}

// "settings" is the program's section, brackets and control characters break or bend the
// section header, and blanks at the ends are dropped when the file is read, so the profile would
// come back under another name.
bool IsRefusedProfileName(const std::string& name)
{
    if (text::EqualsIgnoreAsciiCase(name, kSettingsSection))
        return true;
    if (!name.empty() && (text::IsBlank(name.front()) || text::IsBlank(name.back())))
        return true;
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return c == '[' || c == ']' || code < 32 || code == 127;
    });
}

} // namespace lsc
