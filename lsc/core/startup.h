#pragma once

#include "lsc/core/scan.h"
#include "lsc/core/store.h"
#include "lsc/core/switches.h"

#include <string>

namespace lsc {

// The start-up sequence of every start, with or without the window, in order:
//   1. the settings are read (they choose between the window and a scan without one),
//   2. the section list is read and the start-up echo goes out in the background,
//   3. in execute mode the first scan runs,
//   4. `DecideAfterFirstScan` tells what follows it.
// The program without a window runs them all in `RunStartup`; the window runs 1 and 2 in
// `LoadStartupState` and the scan on a thread of its own. A step added here belongs in both.

/// What the program should do once the start-up sequence has run.
enum class StartupNext
{
    Exit,         ///< execute mode without StayInMemory: the scan is done
    StayResident, ///< execute mode with StayInMemory: arm the timer and show the window
    ShowWindow,   ///< interactive mode, or a first scan that ended with an error
};

struct StartupResult
{
    StartupNext next = StartupNext::ShowWindow;
    /// The message of an error that ended the first scan; empty when there was none.
    std::string scanError;
};

/// The first steps of every start: reads the settings and the section list and sends the
/// start-up echo to `echoHost` (the maker's host; a port may follow) in the background.
void LoadStartupState(Store& store, const std::string& echoHost);

/// The start-up sequence without a window, for a store whose settings the caller has read
/// already (they choose the mode): the rest of the first steps and, in execute mode, the first
/// scan on this thread.
StartupResult RunStartup(Store& store, const Switches& switches, const ScanHooks& hooks,
                         const std::string& echoHost);

/// The one decision after the first scan of execute mode: an error ends the start-up (the
/// window shows it, with no timer and no end, as in interactive mode); otherwise StayInMemory
/// chooses between staying resident and ending.
StartupNext DecideAfterFirstScan(bool failed, bool stayInMemory);

} // namespace lsc
