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
    // A relative path would be taken from the current folder, which the user of the program,
    // not the program, decides. A bare name is the loader's to find in the system's folders.
    if (path.empty() || (path.front() != '/' && path.find('/') != std::string::npos)) {
        module.error = "not an absolute path or a library name";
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
