#include "lsc/app/open_window.h"
#include "lsc/core/product_names.h"

#include <iostream>

// This build has no windows: the program can only scan.
namespace lsc {

bool HasDisplay()
{
    return false;
}

int OpenWindow(int, char**, const Switches&)
{
    std::cerr << lsc::kApplicationTitle
              << ": this build has no main window; run `lsc /execute` to scan\n";
    return 1;
}

} // namespace lsc
