#pragma once

#include "lsc/core/switches.h"

namespace lsc {

/// True when a window could be shown: a display server is named in the environment, or the
/// caller chose a Qt platform (such as "offscreen") explicitly.
bool HasDisplay();

/// Loads the main-window module from its place beside the program and runs the window until
/// the program ends; returns the exit code. A missing or unfit module is told on stderr and
/// gives 1.
int OpenWindow(int argc, char** argv, const Switches& switches);

} // namespace lsc
