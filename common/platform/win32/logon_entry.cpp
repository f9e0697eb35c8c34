// On Windows the log-on entries are the values of the current user's Run key, whose data is the
// command line that the session runs at every log-on.

#include "common/platform/logon_entry.h"

#include "common/platform/file_content.h"
#include "common/platform/logon_entry_text.h"
#include "common/platform/run_key.h"

#include <algorithm>

namespace platform {

bool SetLogonEntry(const std::string& name, const std::string& command)
{
    return SetRunValue(name, command);
}

bool HasLogonEntry(const std::string& name)
{
    return HasRunValue(name);
}

void RemoveLogonEntry(const std::string& name)
{
    DeleteRunValue(name);
}

std::vector<std::optional<std::string>> LogonEntryPrograms(const std::string& name)
{
    const std::optional<std::string> command = ReadRunValue(name);
    if (!command)
        return {};
    return {RunCommandProgram(*command)};
}

// The shell splits the command line at blanks outside quotes, and no file name holds a quote.
std::string LogonEntryCommand(const std::string& executablePath)
{
    std::string native = executablePath;
    std::replace(native.begin(), native.end(), '/', '\\');
    return "\"" + native + "\" /execute";
}

// A drive letter or a share: "C:\..." or "\\server\...", with either separator.
bool IsGoneProgram(const std::string& program)
{
    const bool full =
        (program.size() > 2 && program[1] == ':' && (program[2] == '\\' || program[2] == '/'))
        || program.rfind("\\\\", 0) == 0 || program.rfind("//", 0) == 0;
    return full && !StampFile(program);
}

} // namespace platform
