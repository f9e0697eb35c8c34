#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lsc {

/// The characters that may open a switch. The vertical bar is accepted beside the usual two.
inline constexpr std::string_view kSwitchChars = "-/|";

/// True when one of `args` (the parameters after the program name) is one switch character
/// followed by exactly `name`, the letters A to Z compared without regard to case.
bool FindCmdLineSwitch(const std::vector<std::string>& args, std::string_view name);

/// The two switches the program understands; every other parameter is ignored.
struct Switches
{
    bool execute = false;
    bool debug = false;
};

Switches ReadSwitches(const std::vector<std::string>& args);

} // namespace lsc
