#pragma once

#include <string>

namespace platform {

/// A shared module loaded into the running program. It stays loaded until the program ends:
/// what it starts (threads, windows, handlers) may outlive any call into it.
struct Module
{
    void* handle = nullptr; ///< null when the module could not be loaded
    std::string error;      ///< the loader's reason when `handle` is null
};

/// Loads the shared module at the absolute `path` with every symbol bound at once, so a module
/// that does not fit this program fails here with the loader's reason, never at a later call.
/// The module's symbols stay its own: they neither replace nor serve those of other modules.
Module LoadModule(const std::string& path);

/// The address of the function or object `name` in a loaded `module`; null with `error` set to
/// the loader's reason when the module has no such symbol.
void* FindSymbol(const Module& module, const char* name, std::string& error);

} // namespace platform
