// The rule that keeps the log-on entry in step with the setting, the same on every system;
// startup_entry.cpp (autostart files) and startup_entry_run_key.cpp (the registry) hold the
// entry itself.

#include "common/platform/paths.h"
#include "lsc/core/startup_entry.h"
#include "lsc/core/store.h"

namespace lsc {

void SyncStartupEntry(const TIniRec& record)
{
    // Only the entry's existence is tested: an entry that the user edited, or one that an
    // earlier installation in another folder left, is kept as it is.
    const bool present = HasStartupEntry(kProductName);
    if (record.LoadWithWindows && !present)
        AddStartupEntry(kProductName, StartupEntryCommand(platform::GetExecutablePath()));
    else if (!record.LoadWithWindows && present)
        RemoveStartupEntry(kProductName);
}

} // namespace lsc
