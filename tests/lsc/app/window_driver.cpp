// The lsc program with a shortened minute for its resident timer, for the tests on a virtual
// display and the benchmarks: `lsc_window_driver MINUTE_MS [lsc switches...]`.

#include "lsc/app/run_window.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::setlocale(LC_ALL, "");
    const std::chrono::milliseconds minute(std::atoi(argv[1]));
    const std::vector<std::string> args(argv + 2, argv + argc);
    return lsc::RunWindow(argc, argv, lsc::ReadSwitches(args), minute);
}
