#include "common/platform/user.h"

#include <array>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> GetUserName()
{
    // The account database names the effective user; the environment is only the fallback
    // for a user id without an entry (common in containers), since anyone can set $USER.
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name && *found->pw_name)
        return std::string(found->pw_name);
    if (const char* user = std::getenv("USER"); user && *user)
        return std::string(user);
    return std::nullopt;
}

} // namespace platform
