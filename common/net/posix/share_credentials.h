#pragma once

#include <string>

namespace net {

/// What a share probe logs in with; a guest login unless a credentials file says otherwise.
struct ShareCredentials
{
    std::string user = "guest";
    std::string password;
    std::string domain;
};

/// The credentials in the "key=value" file at `path` (`username=`, `password=`, `domain=`, as
/// the Samba tools and mount.cifs read them). The file counts only when it belongs to the user
/// the process runs as and gives nobody else any access: so root reads the same files as an
/// ordinary user would, not another user's file that HOME happens to name, and a password that
/// others can read or replace is never sent. Otherwise, and without a file, a guest login.
ShareCredentials ReadShareCredentials(const std::string& path);

} // namespace net
