#pragma once

#include "lsc/core/ini_rec.h"
#include "lsc/core/store.h"

#include <functional>
#include <string>

namespace lsc {

/// What the caller of a scan adds to it.
struct ScanHooks
{
    /// Called with every profile right after it was loaded, so the window can show it.
    std::function<void(const TIniRec&)> profileLoaded;
    /// Write the debug log while scanning.
    bool debugMode = false;
};

/// One pass over every section of the INI file in file order (`settings` included): applies
/// the once-every-N-days limit, probes the identifier, launches the program when the run
/// condition holds and stamps the section's `LastRunDate` with today's date. A refused write of the
/// INI file
/// (`ini::WriteError`) ends the scan at once and reaches the caller.
void RunScan(Store& store, const ScanHooks& hooks);

/// True when the profile's program exists as stored or inside `DefaultExecDir`, the two
/// places where the scan looks for it.
bool ProgramFileExists(const TIniRec& rec);

/// The program that an `Execute` value names: one pair of matching quotes around the whole
/// value is taken off, as a path with blanks is often written.
std::string ProgramName(const std::string& execute);

/// True when `text` reads as a date in the user's short date format; false for anything else,
/// the empty text included.
bool DateIsValid(const std::string& text);

} // namespace lsc
