#pragma once

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

/// Gives the new file `fd`, which is to replace the file described by `old`, that file's mode
/// and, as far as this process may, its owner and group: root rewriting a user's file must not
/// leave it owned by root, or the user's own next write would be refused. Others cannot give a
/// file away, but they keep its group where they belong to it, so the group that shares the
/// file keeps it. Called before the content goes in, so a private file is never readable by
/// others. False when the mode could not be set.
inline bool KeepOwnerAndMode(int fd, const struct stat& old)
{
    if ((old.st_uid != geteuid() || old.st_gid != getegid())
        && fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    return fchmod(fd, old.st_mode & 07777) == 0;
}

} // namespace platform
