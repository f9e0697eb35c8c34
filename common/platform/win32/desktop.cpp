#include "common/platform/desktop.h"

#include <windows.h>

namespace platform {

bool HasDesktop()
{
    // Only the interactive window station is visible; a service's windows would show nowhere.
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    if (station == nullptr
        || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

} // namespace platform
