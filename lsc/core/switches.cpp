/*
 * Searches the parameters separately for each known switch, so neither order nor repeats matter
 * and an unmatched parameter is passed over.
 */
#include "lsc/core/switches.h"

#include "common/text/text.h"

namespace lsc {

bool FindCmdLineSwitch(const std::vector<std::string>& args, std::string_view name)
{
    for (const std::string& arg : args) {
        // The empty test must come first, because front() on an empty string is undefined.
        if (arg.empty() || kSwitchChars.find(arg.front()) == std::string_view::npos)
            continue;
        if (text::EqualsIgnoreAsciiCase(std::string_view(arg).substr(1), name))
            return true;
    }
    return false;
}

Switches ReadSwitches(const std::vector<std::string>& args)
{
    return Switches{FindCmdLineSwitch(args, "execute"), FindCmdLineSwitch(args, "debug")};
}

} // namespace lsc
