#pragma once

#include "lsc/core/scan.h"
#include "lsc/core/store.h"
#include "lsc/core/switches.h"

#include <string>

namespace lsc {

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
/// start-up echo in the background.
void LoadStartupState(Store& store);

/// The start-up sequence without a window, for a store whose settings the caller has read
/// already (they choose the mode): the rest of the first steps and, in execute mode, the first
/// scan on this thread.
StartupResult RunStartup(Store& store, const Switches& switches, const ScanHooks& hooks);

} // namespace lsc
