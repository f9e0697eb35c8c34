#include "common/platform/module.h"

#include "common/platform/win32/win32_text.h"

#include <filesystem>
#include <windows.h>

namespace platform {

Module LoadModule(const std::string& path)
{
    Module module;
    // A relative path would be taken from the current folder or the DLL search path, which
    // the user of the program, not the program, decides.
    if (!std::filesystem::path(path).is_absolute()) {
        module.error = "not an absolute path";
        return module;
    }
    // The module's own folder is searched first for the DLLs it needs, so an installation
    // loads its own Qt beside the module and never one found elsewhere on the PATH.
    module.handle =
        LoadLibraryExA(win32::ToNativePath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module.handle == nullptr)
        module.error = win32::SystemMessage(GetLastError());
    return module;
}

void* FindSymbol(const Module& module, const char* name, std::string& error)
{
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(module.handle), name);
    if (address == nullptr) {
        error = win32::SystemMessage(GetLastError());
        return nullptr;
    }
    return reinterpret_cast<void*>(address);
}

} // namespace platform
