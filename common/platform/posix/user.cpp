#include "common/platform/user.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

// The account database is a file read through the name service, and a scan asks for the name
// once per profile; the answer for a user id does not change while the process runs.
struct AccountName
{
    std::mutex mutex;
    bool known = false;
    uid_t user = 0;
    std::optional<std::string> name;
};

std::optional<std::string> LookUpAccountName(uid_t user)
{
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name && *found->pw_name)
        return std::string(found->pw_name);
    return std::nullopt;
}

} // namespace

std::optional<std::string> GetUserName()
{
    // The account database names the effective user; the environment is only the fallback
    // for a user id without an entry (common in containers), since anyone can set $USER.
    static AccountName cache;
    const uid_t user = geteuid();
    {
        const std::lock_guard lock(cache.mutex);
        if (!cache.known || cache.user != user) {
            cache.name = LookUpAccountName(user);
            cache.user = user;
            cache.known = true;
        }
        if (cache.name)
            return cache.name;
    }
    if (const char* name = std::getenv("USER"); name && *name)
        return std::string(name);
    return std::nullopt;
}

} // namespace platform
