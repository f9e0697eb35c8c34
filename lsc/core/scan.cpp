#include "lsc/core/scan.h"

#include "common/ini/section_list.h"
#include "common/platform/files.h"
#include "common/platform/launch.h"
#include "common/platform/local_time.h"
#include "lsc/core/debug_log.h"
#include "lsc/core/probe_identifier.h"
#include "lsc/core/probes.h"
#include "lsc/core/stamp_writer.h"

#include <vector>

namespace lsc {
namespace {

// A profile that has run is held back until its last run date plus N days. A day count of 0
// or less never holds it back, and a date that does not read imposes no limit either.
bool PassesDateLimit(const TIniRec& rec)
{
    if (!rec.OnceAday)
        return true;
    const std::optional<platform::Date> last = platform::ParseShortDate(rec.LastRunDate);
    if (!last)
        return true;
    return platform::AddDays(*last, rec.NumberOfDays) <= platform::Today();
}

} // namespace

// The program is looked for under its stored name first and then inside the default folder,
// which is also where the launch starts it.
bool ProgramFileExists(const TIniRec& rec)
{
    const std::string program = ProgramName(rec.Execute);
    if (platform::FileMatchExists(program))
        return true;
    std::string fallback = rec.DefaultExecDir;
    if (fallback.empty() || fallback.back() != '/')
        fallback += '/';
    return platform::FileMatchExists(fallback + program);
}

std::string ProgramName(const std::string& execute)
{
    // The store keeps quotes that belong to a value, so a path typed in quotes reads back in
    // them; before, the reader's own rule took them off.
    if (execute.size() > 1 && (execute.front() == '"' || execute.front() == '\'')
        && execute.back() == execute.front())
        return execute.substr(1, execute.size() - 2);
    return execute;
}

bool DateIsValid(const std::string& text)
{
    return platform::ParseShortDate(text).has_value();
}

void RunScan(Store& store, const ScanHooks& hooks)
{
    store.ListSections();
    // A copy, so the count stays fixed for this scan whatever the callback does to the cache.
    const std::vector<std::string> names = store.SectionNames();
    TIniRec& rec = store.Record();
    // Lines wait only while the scan does its own quick work: loading the next profile and
    // judging its date limit. Before every step that can wait on the outside world (a probe,
    // the look for the program, the launch, the write of the INI file) they are handed to the
    // log's writer, which appends them while the step runs, so the log shows the profile the
    // scan is busy with. A log folder removed while the program runs is made again by the
    // next append.
    DebugLog log(hooks.debugMode);
    // Also when the scan ends early (stopped, or by an error), every launched profile is
    // stamped before this returns: the stamps' destructor waits for them.
    StampWriter stamps;
    // Those profiles are never loaded, so without this line nothing would tell of them.
    if (const std::size_t beyond = store.SectionsBeyondList().size(); beyond > 0)
        log.Add({kLogLimit, std::to_string(beyond), " sections lie beyond the section list of ",
                 std::to_string(ini::kSectionListBytes),
                 " bytes and are not scanned (lsc /explain names them)"});

    for (const std::string& name : names) {
        // A failed stamp ends the scan as soon as it is known.
        stamps.ThrowIfFailed();
        store.LoadProfileInScan(name);
        if (hooks.profileLoaded)
            hooks.profileLoaded(rec);
        log.Add({kLogLoad, name});

        if (!PassesDateLimit(rec) || rec.HostName.empty() || rec.Execute.empty())
            continue;

        log.Write();
        const bool found = ProbeIdentifier(rec.HostName);
        log.Add({kLogPing, rec.HostName});
        log.Add({kLogFound, found ? "-1" : "0"});
        if (found != rec.DoIfFound)
            continue;
        log.Write();
        // Checked again before a launch, as a probe can take long. So the only launches left
        // unstamped by a failed commit are those made while that commit was being written.
        stamps.WaitForRoom();

        if (!ProgramFileExists(rec)) {
            log.Add({kLogExec, "Batch file not found"});
            continue;
        }

        log.Add({kLogExec, rec.Execute, " ", rec.Parameters});
        log.Write();
        // The name goes to the launch as stored, also when only the fallback found it: a
        // relative name is resolved against the default folder, the child's working folder.
        const platform::LaunchResult result = platform::ShellOpen(
            ProgramName(rec.Execute), rec.Parameters, rec.DefaultExecDir,
            rec.HideBatch ? platform::ShowMode::Hidden : platform::ShowMode::Normal);
        if (!result.started)
            log.Add({kLogError, result.message});
        log.Write();

        // A failed launch is stamped as well, so the day limit also spaces out the retries.
        // Only the date is written: the other keys were read before the probe, and writing
        // them back would undo what was edited meanwhile.
        const std::string today = platform::FormatShortDate(platform::Today());
        stamps.Stamp(name, rec.LastRunDate, today);
        rec.LastRunDate = today;
    }
    // So that whoever reads the file after the scan (the window, the next timer scan, the
    // user) finds every stamp in it, and a failed commit ends the scan with its error.
    stamps.Finish();
}

} // namespace lsc
