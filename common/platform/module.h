#pragma once

#include "common/platform/paths.h"

#include <filesystem>
#include <string>

namespace platform {

/// A shared module loaded into the running program. It stays loaded until the program ends:
/// what it starts (threads, windows, handlers) may outlive any call into it.
struct Module
{
    void* handle = nullptr; ///< null when the module could not be loaded
    std::string error;      ///< the loader's reason when `handle` is null
};

/// Loads the shared module at the absolute `path`, or a library of the system by its bare file
/// name (a versioned one such as "libcurl.so.4", which the runtime package installs), looked up
/// in the system's library path. A relative path with a folder in it is refused: the current
/// folder is the user's choice, not the program's. Every symbol is bound at once, so a module
/// that does not fit this program fails here with the loader's reason, never at a later call.
/// The module's symbols stay its own: they neither replace nor serve those of other modules.
Module LoadModule(const std::string& path);

/// The address of the function or object `name` in a loaded `module`; null with `error` set to
/// the loader's reason when the module has no such symbol.
void* FindSymbol(const Module& module, const char* name, std::string& error);

/// FindSymbol for a function, as the pointer type of `function`, which it sets. False when the
/// module has no such symbol; `error` then gets the loader's reason unless it already holds
/// one, so after a row of look-ups it names the first that failed.
template <typename Function>
bool FindFunction(const Module& module, const char* name, Function& function, std::string& error)
{
    std::string reason;
    function = reinterpret_cast<Function>(FindSymbol(module, name, reason));
    if (function == nullptr && error.empty())
        error = reason;
    return function != nullptr;
}

/// The path of a module that sits at `relative` from the running program's own folder, as the
/// program's own window does in the build tree and in an installation alike, so a moved
/// installation loads its own module and never another one. Empty when that folder cannot be
/// read.
inline std::string ModuleBesideProgram(const std::string& relative)
{
    const std::string folder = FolderOf(GetExecutablePath());
    if (folder.empty())
        return {};
    return (std::filesystem::path(folder) / relative).lexically_normal().string();
}

} // namespace platform
