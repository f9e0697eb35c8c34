#pragma once

#include "lsc/core/switches.h"

#include <chrono>

namespace lsc {

/// Creates the application titled "LSC" and the main window, runs the window's start-up
/// sequence and the event loop until the program ends; returns the exit code. Only test and
/// benchmark programs shorten the resident timer's `minute`.
int RunWindow(int argc, char** argv, const Switches& switches,
              std::chrono::milliseconds minute = std::chrono::minutes(1));

} // namespace lsc
