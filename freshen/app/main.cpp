/*
 * Starts the updater from the command line and loads the window only when one is needed. main
 * answers --help and --version itself; otherwise it hands the parameters, the program's path and
 * the result of the display check to a WizardMachine, which runs as far as it can before any
 * window module is loaded. Its reports go to standard error, and its state then decides between
 * returning its exit code and letting RunWindow pass the same machine to the window module.
 */
#include "common/platform/desktop.h"
#include "common/platform/module.h"
#include "common/platform/paths.h"
#include "common/text/display_text.h"
#include "freshen/core/wizard_config.h"
#include "freshen/core/wizard_control.h"
#include "freshen/core/wizard_machine.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The path serves to work out the default INI file, so the help names the file that applies to
// this copy of the program.
void PrintUsage(const std::string& programPath)
{
    std::cout
        << "Usage: freshen [-f:FILE] [-a=NAME] [-v=VERSION] [-p=ADDRESS] [-r=REMARKS] [-s]\n"
           "Checks whether a newer release of a program is published in its PAD file, and\n"
           "downloads it into a folder you pick.\n"
           "\n"
           "  -f:FILE     read the [Freshen] section of this INI file, looked up in the\n"
           "              current folder, then in freshen's own folder\n"
           "  -a=NAME     name of the program to update\n"
           "  -v=VERSION  installed version: a version such as 1.2.3, or a file that\n"
           "              carries its version\n"
           "  -p=ADDRESS  address of the program's PAD file\n"
           "  -r=REMARKS  extra update instructions, shown after a download\n"
           "  -s          silent: show nothing unless a newer version is found\n"
           "  --help      show this help\n"
           "  --version   show freshen's version\n"
           "\n"
           "Switch prefixes ignore letter case; the value is everything after the prefix.\n"
           "The settings come first from "
        << text::TerminalText(freshen::DefaultIniFile(programPath), text::kTerminalMessageChars)
        << ",\n"
           "then from the switches in their order. Without that file and without switches,\n"
           "freshen checks for a newer release of itself. Any switch drops those built-in\n"
           "defaults, so -s alone checks nothing: a silent check names all three, as in\n"
           "  freshen -s -a=NAME -v=VERSION -p=ADDRESS\n"
           "\n"
           "Exit codes:\n"
           "  0    up to date (silent), a window that was closed, or a missing name, version\n"
           "       or PAD address (then one line on standard error says which)\n"
           "  3    a newer version was found (or a window was asked for) but there is no\n"
           "       display to show the wizard on\n"
           "  4    a step failed with an error and there is no display to show it on\n"
           "  252  silent: the PAD file lacks the version or the download address\n"
           "  253  silent: the PAD file could not be downloaded\n"
           "  254  silent: no Internet connection\n";
}

bool IsSet(const char* name)
{
    // A variable that is set but empty counts as unset, so an empty QT_QPA_PLATFORM leaves the
    // decision to HasDesktop.
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The window can be shown only on a display. The offscreen and minimal platforms that a
// script may name draw nowhere, so there the wizard says on stderr what it would show.
bool HasDisplay()
{
    if (IsSet("QT_QPA_PLATFORM")) {
        const std::string_view platform = std::getenv("QT_QPA_PLATFORM");
        // Options may follow the platform name after a colon, so "minimal:x" is compared as
        // "minimal" and means no display. Without a colon, find returns npos and substr keeps the
        // whole value.
        const std::string_view name = platform.substr(0, platform.find(':'));
        return name != "offscreen" && name != "minimal";
    }
    return platform::HasDesktop();
}

// The window's module sits where it is installed relative to the program, in the build tree
// as in an installation, so the program only ever loads its own.
int RunWindow(int argc, char** argv, freshen::WizardMachine& machine)
{
    const std::string path = platform::ModuleBesideProgram(FRESHEN_WINDOW_MODULE_FROM_BINDIR);
    const platform::Module module = platform::LoadModule(path);
    std::string error = module.error;
    // Stays null when the module does not load and also when the function is not found in it, so
    // the one test below covers both failures.
    freshen::WindowEntry entry = nullptr;
    if (module.handle)
        platform::FindFunction(module, freshen::kWindowEntryName, entry, error);
    if (entry == nullptr) {
        std::cerr << "freshen: the wizard's window is not installed: " << path << ": " << error
                  << "\n";
        return freshen::kNoDisplayExitCode;
    }
    // The window works on the caller's machine through this pointer and takes over its state, so
    // the machine must outlive the call; main owns it until after the return.
    return entry(argc, argv, &machine);
}

} // namespace

int main(int argc, char* argv[])
{
    // The shell has already split the command line and removed its quotes, so the
    // parameters are used as they stand.
    const std::vector<std::string> parameters(argv + 1, argv + argc);
    const std::string programPath = platform::GetExecutablePath();
    // The whole list is searched before a wizard exists, so "-s --version" prints only the
    // version. The first of the two words wins, and the match is exact, letter case included.
    for (const std::string& parameter : parameters) {
        if (parameter == "--help") {
            PrintUsage(programPath);
            return 0;
        }
        if (parameter == "--version") {
            std::cout << "freshen " LANSCOUT_VERSION "\n";
            return 0;
        }
    }

    freshen::WizardStart start;
    start.parameters = parameters;
    start.programPath = programPath;
    start.headless = !HasDisplay();
    freshen::WizardMachine machine(std::move(start));
    machine.FormCreate();
    // Printed ahead of the exit test, so the reports appear whether or not a window follows.
    for (const std::string& line : machine.Reports())
        std::cerr << line << '\n';
    if (machine.Ended() || !machine.WindowWanted())
        return machine.ExitCode();
    return RunWindow(argc, argv, machine);
}
