// The log-on entry on Windows: a value of the current user's Run key, whose data is the command
// line that the session runs at every log-on. The desktop-entry text of the other platforms has
// no use here, so only the operations that the store and the settings call are defined.

#include "common/ini/write_error.h"
#include "common/platform/run_key.h"
#include "lsc/core/startup_entry.h"

#include <algorithm>

namespace lsc {

void AddStartupEntry(const std::string& name, const std::string& command)
{
    if (!platform::SetRunValue(name, command))
        throw ini::WriteError("Failed to set data for '" + name + "'");
}

bool HasStartupEntry(const std::string& name)
{
    return platform::HasRunValue(name);
}

bool StartupEntryProgramIsGone(const std::string& name)
{
    const std::optional<std::string> command = platform::ReadRunValue(name);
    const std::optional<std::string> program = command ? RunCommandProgram(*command) : std::nullopt;
    return program && IsGoneProgram(*program);
}

void RemoveStartupEntry(const std::string& name)
{
    platform::DeleteRunValue(name);
}

// The shell splits the command line at blanks outside quotes, and no file name holds a quote.
std::string StartupEntryCommand(const std::string& executablePath)
{
    std::string native = executablePath;
    std::replace(native.begin(), native.end(), '/', '\\');
    return "\"" + native + "\" /execute";
}

} // namespace lsc
