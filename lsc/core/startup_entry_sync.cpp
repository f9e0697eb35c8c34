// The rule that keeps the log-on entry in step with the setting, the same on every system;
// startup_entry.cpp (autostart files) and startup_entry_run_key.cpp (the registry) hold the
// entry itself, and startup_entry_program.cpp reads the program that an entry starts.

#include "common/platform/paths.h"
#include "lsc/core/startup_entry.h"
#include "lsc/core/store.h"

namespace lsc {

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
