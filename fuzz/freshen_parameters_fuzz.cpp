// Splits arbitrary bytes at NULs into freshen's command-line parameters and runs the wizard's
// configuration step on them. It must never crash nor hang, and its result must hold
// together: the required values are there exactly when it says so, and silent mode comes only
// from "-s" (no INI file is there to set it). The target runs in an empty folder of its own, and
// the names of files that parameters give stay inside it, so no parameter reads a file of the
// machine.

#include "freshen/core/wizard_config.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The INI file ("-f:") and the version file ("-v=") name files: kept to plain names, which
// the empty folder does not hold unless the target wrote them.
std::string KeptInside(std::string parameter)
{
    if (parameter.size() > 3
        && (parameter.compare(0, 3, "-f:") == 0 || parameter.compare(0, 3, "-v=") == 0)) {
        for (std::size_t i = 3; i < parameter.size(); ++i) {
            if (parameter[i] == '/')
                parameter[i] = '_';
        }
    }
    return parameter;
}

std::string g_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/freshen-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0)
        std::abort();
    g_folder = folder;
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parameters;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parameters.push_back(KeptInside(current));
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    parameters.push_back(KeptInside(current));

    const std::string program = std::filesystem::current_path() / "freshen";
    const freshen::WizardConfig config = freshen::ConfigureWizard(parameters, program);
    Check(config.hasRequiredValues
          == (!config.rec.AppName.empty() && !config.rec.Version.empty()
              && !config.rec.PadFile.empty()));
    bool silentSwitch = false;
    for (const std::string& parameter : parameters)
        silentSwitch = silentSwitch
                       || (parameter.size() >= 2 && parameter[0] == '-'
                           && (parameter[1] == 's' || parameter[1] == 'S'));
    Check(!config.rec.Silent || silentSwitch);
    return 0;
}
