#include "common/platform/paths.h"
#include "freshen/core/wizard_config.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

void PrintUsage(const std::string& programPath)
{
    std::cout
        << "Usage: freshen [-f:FILE] [-a=NAME] [-v=VERSION] [-p=ADDRESS] [-r=REMARKS] [-s]\n"
           "Checks whether a newer release of a program is published in its PAD file.\n"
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
        << freshen::DefaultIniFile(programPath)
        << ",\n"
           "then from the switches in their order. Without that file and without switches,\n"
           "freshen checks for a newer release of itself. When the name, the version or the\n"
           "PAD address is missing, freshen ends at once with exit code 0.\n"
           "\n"
           "This build reads the configuration only; the wizard window is not part of it yet.\n";
}

} // namespace

int main(int argc, char* argv[])
{
    // The shell has already split the command line and removed its quotes, so the
    // parameters are used as they stand.
    const std::vector<std::string> parameters(argv + 1, argv + argc);
    const std::string programPath = platform::GetExecutablePath();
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

    // Without a name, a version or a PAD address there is nothing to check: the wizard ends
    // quietly, whether silent or not.
    const freshen::WizardConfig config = freshen::ConfigureWizard(parameters, programPath);
    if (!config.hasRequiredValues)
        return 0;
    std::cerr << "freshen: the wizard window is not built yet, so nothing was checked.\n";
    return 0;
}
