#include "common/platform/desktop.h"

#include <cstdlib>

namespace platform {
namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

bool HasDesktop()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

} // namespace platform
