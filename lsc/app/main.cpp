#include "lsc/app/startup.h"

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kApplicationTitle = "LSC";

constexpr const char* kUsage =
    "Usage: lsc [/execute] [/debug]\n"
    "Runs a program when the computer is in a known network neighbourhood.\n"
    "\n"
    "  /execute   scan all profiles once, then end (or stay resident with StayInMemory)\n"
    "  /debug     write every step of a scan to Lanscout.log beside Lanscout.ini\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n"
    "\n"
    "A switch may also start with \"-\" or \"|\"; letter case is ignored.\n"
    "Without /execute the main window opens.\n";

bool HasParameter(const std::vector<std::string>& args, const std::string& name)
{
    for (const std::string& arg : args) {
        if (arg == name)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Dates and times in the INI file and the log follow the user's locale.
    std::setlocale(LC_ALL, "");

    const std::vector<std::string> args(argv + 1, argv + argc);
    if (HasParameter(args, "--help")) {
        std::cout << kUsage;
        return 0;
    }
    if (HasParameter(args, "--version")) {
        std::cout << "lsc " << LANSCOUT_VERSION << "\n";
        return 0;
    }

    const lsc::Switches switches = lsc::ReadSwitches(args);
    lsc::Store store;
    const lsc::StartupResult startup =
        lsc::RunStartup(store, switches, lsc::ScanHooks{{}, switches.debug});

    if (const std::string notice = store.IniFallbackNotice(); !notice.empty())
        std::cerr << kApplicationTitle << ": " << notice << "\n";
    // Without a window nobody would see the error, and ending with 0 would report success.
    if (!startup.scanError.empty()) {
        std::cerr << kApplicationTitle << ": " << startup.scanError << "\n";
        return 1;
    }
    if (startup.next != lsc::StartupNext::Exit) {
        std::cerr << kApplicationTitle
                  << ": the main window and the resident mode are not built yet\n";
    }
    return 0;
}
