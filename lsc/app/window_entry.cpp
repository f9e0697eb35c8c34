/*
 * Hands the C entry's arguments to RunWindow; `switches` is dereferenced, so it must not be null.
 */
#include "lsc/app/window_entry.h"

#include "lsc/app/run_window.h"

extern "C" int LanscoutRunWindow(int argc, char** argv, const lsc::Switches* switches)
{
    return lsc::RunWindow(argc, argv, *switches);
}
