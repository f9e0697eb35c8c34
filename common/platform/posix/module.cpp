#include "common/platform/module.h"

#include <dlfcn.h>

namespace platform {
namespace {

std::string LastLoaderError()
{
    const char* reason = dlerror();
    return reason ? std::string(reason) : std::string("unknown reason");
}

} // namespace

Module LoadModule(const std::string& path)
{
    Module module;
    // A relative path would be taken from the current folder or the library search path,
    // which the user of the program, not the program, decides.
    if (path.empty() || path.front() != '/') {
        module.error = "not an absolute path";
        return module;
    }
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr)
        module.error = LastLoaderError();
    return module;
}

void* FindSymbol(const Module& module, const char* name, std::string& error)
{
    // A symbol's address may itself be null, so only dlerror tells a missing one; the call
    // before dlsym clears any older error.
    dlerror();
    void* address = dlsym(module.handle, name);
    if (address == nullptr)
        error = LastLoaderError();
    return address;
}

} // namespace platform
