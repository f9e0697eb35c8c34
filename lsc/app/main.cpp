#include "common/text/display_text.h"
#include "lsc/app/open_window.h"
#include "lsc/core/explain.h"
#include "lsc/core/product_names.h"
#include "lsc/core/startup.h"

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: lsc [/execute] [/debug] | /explain [--json]\n"
    "Runs a program when the computer is in a known network neighbourhood.\n"
    "\n"
    "  /execute   scan all profiles once, then end (or stay resident with StayInMemory)\n"
    "  /debug     write every step of a scan to Lanscout.log beside Lanscout.ini\n"
    "  /explain   show for every profile what a scan would do and why; launches and\n"
    "             writes nothing (with --json: one JSON object per line)\n"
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

// Execute mode without StayInMemory needs no window and runs without a display, as the
// log-on entry may start it before the desktop is up. The store holds the settings already.
int RunHeadless(lsc::Store& store, const lsc::Switches& switches, bool wantsResident)
{
    const lsc::StartupResult startup =
        lsc::RunStartup(store, switches, lsc::ScanHooks{{}, switches.debug}, MAKER_HOST);
    // Both name paths and may quote the file, so they are shown as a terminal may show them.
    if (const std::string notice = store.IniFallbackNotice(); !notice.empty())
        std::cerr << lsc::kApplicationTitle << ": "
                  << text::TerminalText(notice, text::kTerminalMessageChars) << "\n";
    // Without a window nobody would see the error, and ending with 0 would report success.
    if (!startup.scanError.empty()) {
        std::cerr << lsc::kApplicationTitle << ": "
                  << text::TerminalText(startup.scanError, text::kTerminalMessageChars) << "\n";
        return 1;
    }
    if (wantsResident) {
        std::cerr << lsc::kApplicationTitle
                  << ": the scan is done, but staying resident (StayInMemory) needs a display;"
                     " none was found (DISPLAY and WAYLAND_DISPLAY are empty)\n";
        return 1;
    }
    return 0;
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

    // Explaining only reads, so it needs neither a display nor the start-up sequence.
    if (lsc::FindCmdLineSwitch(args, "explain"))
        return lsc::RunExplain(HasParameter(args, "--json"));

    const lsc::Switches switches = lsc::ReadSwitches(args);
    if (switches.execute) {
        lsc::Store store;
        store.LoadSettings();
        const bool resident = store.Record().StayInMemory;
        if (!resident || !lsc::HasDisplay())
            return RunHeadless(store, switches, resident);
    } else if (!lsc::HasDisplay()) {
        std::cerr << lsc::kApplicationTitle
                  << ": the main window needs a display, and none was found (DISPLAY and"
                     " WAYLAND_DISPLAY are empty).\nTo scan the profiles without a window, run"
                     " `lsc /execute`.\n";
        return 1;
    }
    return lsc::OpenWindow(argc, argv, switches);
}
