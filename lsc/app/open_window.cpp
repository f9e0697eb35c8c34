#include "lsc/app/open_window.h"

#include "common/platform/desktop.h"
#include "common/platform/module.h"
#include "common/text/display_text.h"
#include "lsc/app/window_entry.h"

#include <cstdlib>
#include <iostream>

namespace lsc {

bool HasDisplay()
{
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    return (platformName != nullptr && *platformName != '\0') || platform::HasDesktop();
}

int OpenWindow(int argc, char** argv, const Switches& switches)
{
    const std::string path = platform::ModuleBesideProgram(LANSCOUT_WINDOW_MODULE_FROM_BINDIR);
    std::string error = path.empty() ? "the program's own folder cannot be read" : "";
    WindowEntry entry = nullptr;
    if (error.empty()) {
        const platform::Module module = platform::LoadModule(path);
        error = module.error;
        if (module.handle)
            platform::FindFunction(module, kWindowEntryName, entry, error);
    }
    if (entry == nullptr) {
        std::cerr << text::TerminalText("lsc: the main window is not installed: " + path + ": "
                                            + error,
                                        text::kTerminalMessageChars)
                  << "\n";
        return 1;
    }
    return entry(argc, argv, &switches);
}

} // namespace lsc
