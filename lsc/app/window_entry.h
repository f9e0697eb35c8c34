#pragma once

#include "lsc/core/switches.h"

// The one function of the main-window module that the program calls. The program itself
// carries no window code, so its runs without a window (version, explain, a scan at log-on)
// load none of the window toolkit's libraries; it loads the module only to open the window.

/// The name under which the program looks the entry up in the module.
inline constexpr const char* kWindowEntryName = "LanscoutRunWindow";

extern "C" {

/// Runs the application and its main window until the program ends; returns the exit code.
/// `argv` must stay valid for as long as the call runs, as the application keeps it.
int LanscoutRunWindow(int argc, char** argv, const lsc::Switches* switches);

using WindowEntry = decltype(&LanscoutRunWindow);
}
