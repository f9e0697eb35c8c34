// The log-on entry's writer keeps what the INI writer keeps of a file it replaces, so root's
// rewrite of a user's entry and the user's own leave the same file behind.

#include "common/platform/startup_entry.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat StatusOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

TEST(WriteFileAtomically, AReplacementKeepsTheModeAndAsFarAsAllowedTheOwner)
{
    const testsupport::TempDir dir;
    const std::string own = dir / "own.desktop";
    testsupport::WriteWholeFile(own, "old");
    std::filesystem::permissions(own, std::filesystem::perms(0640));
    ASSERT_TRUE(platform::WriteFileAtomically(own, "new"));
    EXPECT_EQ(testsupport::ReadWholeFile(own), "new");
    EXPECT_EQ(StatusOf(own).st_mode & 07777, 0640U);

    // Only root can make another user's file, and give its replacement back to that user.
    if (geteuid() != 0)
        return;
    const std::string theirs = dir / "theirs.desktop";
    testsupport::WriteWholeFile(theirs, "old");
    ASSERT_EQ(chown(theirs.c_str(), 65534, 4242), 0);
    std::filesystem::permissions(theirs, std::filesystem::perms(0600));
    ASSERT_TRUE(platform::WriteFileAtomically(theirs, "new"));
    const struct stat info = StatusOf(theirs);
    EXPECT_EQ(info.st_uid, 65534U);
    EXPECT_EQ(info.st_gid, 4242U);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
    EXPECT_EQ(testsupport::ReadWholeFile(theirs), "new");
}

} // namespace
