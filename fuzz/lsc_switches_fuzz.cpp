// Splits arbitrary bytes at NULs into command-line parameters for lsc. The switch reader must
// never crash, and it must find "execute" and "debug" exactly when a parameter is one of "-",
// "/" or "|" followed by the name, letter case of A to Z ignored.

#include "lsc/core/switches.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsSwitch(const std::string& parameter, std::string_view name)
{
    if (parameter.size() != name.size() + 1
        || std::string_view("-/|").find(parameter[0]) == std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = parameter[i + 1];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parameters;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parameters.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    parameters.push_back(current);

    bool execute = false;
    bool debug = false;
    for (const std::string& parameter : parameters) {
        execute = execute || IsSwitch(parameter, "execute");
        debug = debug || IsSwitch(parameter, "debug");
    }
    const lsc::Switches switches = lsc::ReadSwitches(parameters);
    Check(switches.execute == execute);
    Check(switches.debug == debug);
    return 0;
}
