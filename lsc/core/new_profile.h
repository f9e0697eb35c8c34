#pragma once

#include <string>
#include <vector>

namespace lsc {

class Store;

/// What "New profile" makes of the name the user typed.
enum class NewProfileVerdict
{
    /// The profile is added.
    Add,
    /// An empty answer or a cancelled question: nothing more happens.
    Ignore,
    /// The file holds a profile of that name, or the list shows one, letter case ignored.
    Exists,
    /// The INI file cannot hold the name as a profile of its own.
    Refused,
    /// The section list has no room left for the name, so the profile would not be listed.
    NoRoom,
};

/// Judges a new profile's name against the file as it is now and the names the list shows.
NewProfileVerdict JudgeNewProfileName(Store& store, const std::string& name);

/// The message that tells the user why the name was not taken; empty for `Add` and `Ignore`.
std::string NewProfileMessage(NewProfileVerdict verdict);

/// Names that the INI file cannot hold as a profile of their own: "settings" in any letter
/// case, a name with "[", "]" or a control character, and one with a blank at either end.
bool IsRefusedProfileName(const std::string& name);

} // namespace lsc
