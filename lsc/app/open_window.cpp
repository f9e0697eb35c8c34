#include "lsc/app/open_window.h"

#include "common/platform/desktop.h"
#include "common/platform/module.h"
#include "common/platform/paths.h"
#include "common/text/display_text.h"
#include "lsc/app/window_entry.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace lsc {
namespace {

// The module is found from the program's own folder, in the build tree and in an installation
// alike, so a moved installation still finds its own module and never another one.
std::string WindowModulePath(std::string& error)
{
    const std::string folder = platform::FolderOf(platform::GetExecutablePath());
    if (folder.empty()) {
        error = "the program's own folder cannot be read";
        return {};
    }
    return (std::filesystem::path(folder) / LANSCOUT_WINDOW_MODULE_FROM_BINDIR)
        .lexically_normal()
        .string();
}

} // namespace

bool HasDisplay()
{
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    return (platformName != nullptr && *platformName != '\0') || platform::HasDesktop();
}

int OpenWindow(int argc, char** argv, const Switches& switches)
{
    std::string error;
    const std::string path = WindowModulePath(error);
    WindowEntry entry = nullptr;
    if (error.empty()) {
        const platform::Module module = platform::LoadModule(path);
        error = module.error;
        if (module.handle)
            entry = reinterpret_cast<WindowEntry>(
                platform::FindSymbol(module, kWindowEntryName, error));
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
