#include "lsc/core/startup_entry.h"

#include "common/ini/write_error.h"
#include "common/platform/logon_entry.h"
#include "common/platform/paths.h"
#include "lsc/core/store.h"

#include <algorithm>

namespace lsc {

void AddStartupEntry(const std::string& name, const std::string& command)
{
    if (!platform::SetLogonEntry(name, command))
        throw ini::WriteError("Failed to set data for '" + name + "'");
}

bool HasStartupEntry(const std::string& name)
{
    return platform::HasLogonEntry(name);
}

void RemoveStartupEntry(const std::string& name)
{
    platform::RemoveLogonEntry(name);
}

// An entry whose program cannot be told counts as one that starts it.
bool StartupEntryProgramIsGone(const std::string& name)
{
    const std::vector<std::optional<std::string>> programs = platform::LogonEntryPrograms(name);
    return !programs.empty()
           && std::all_of(programs.begin(), programs.end(),
                          [](const std::optional<std::string>& program) {
                              return program && platform::IsGoneProgram(*program);
                          });
}

std::string StartupEntryCommand(const std::string& executablePath)
{
    return platform::LogonEntryCommand(executablePath);
}

void SyncStartupEntry(const SettingsHalf& settings)
{
    // An entry that the user edited is kept as it is, so long as it starts something. One that
    // points into a folder that was removed (a build folder, an earlier installation) would
    // start nothing at log-on while the option shows ticked, so it is replaced by ours.
    const bool present = HasStartupEntry(kProductName);
    if (settings.LoadWithWindows && (!present || StartupEntryProgramIsGone(kProductName)))
        AddStartupEntry(kProductName, StartupEntryCommand(platform::GetExecutablePath()));
    else if (!settings.LoadWithWindows && present)
        RemoveStartupEntry(kProductName);
}

} // namespace lsc
