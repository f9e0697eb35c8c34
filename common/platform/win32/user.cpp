// windows.h names GetUserName as a macro for its "A" or "W" function, which would rename ours.
#include <windows.h>
#undef GetUserName

#include "common/platform/user.h"

namespace platform {

std::optional<std::string> GetUserName()
{
    // UNLEN (256) plus the terminator is the longest name the system gives.
    char buffer[257];
    DWORD size = sizeof buffer;
    if (!GetUserNameA(buffer, &size) || size <= 1)
        return std::nullopt;
    return std::string(buffer, size - 1);
}

} // namespace platform
