/*
 * Checks which credentials file `ReadShareCredentials` accepts. One file text is written anew
 * under a range of modes and owners, and each result is compared in full: the file's three values,
 * or `guest` with an empty password and domain. A missing path and a folder must give the guest
 * login too.
 */
#include "common/net/posix/share_credentials.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ReadShareCredentials, OnlyTheUsersOwnPrivateFileCounts)
{
    const testsupport::TempDir dir;
    // The expected `alice` and `s3cret=2` show that a line's `\r` is dropped and only its first
    // `=` separates.
    const std::string content =
        "username=alice\r\npassword=s3cret=2\nno equals sign\ndomain=HOME\n";
    struct Case
    {
        const char* name;
        fs::perms mode;
        bool othersFile;
        bool read;
    };
    const Case cases[] = {
        {"own, private", fs::perms::owner_read | fs::perms::owner_write, false, true},
        {"own, readable by the group", fs::perms(0640), false, false},
        {"own, readable by everyone", fs::perms(0604), false, false},
        {"own, writable by the group", fs::perms(0620), false, false},
        {"another user's, private", fs::perms(0600), true, false},
    };
    for (const Case& c : cases) {
        // Only root can give a file away; an ordinary user checks the rest.
        if (c.othersFile && geteuid() != 0)
            continue;
        const std::string path = dir / "credentials";
        fs::remove(path);
        testsupport::WriteWholeFile(path, content);
        // Set after writing, since the umask shapes a new file's mode.
        fs::permissions(path, c.mode);
        if (c.othersFile) {
            // Root can open a 0600 file of any owner, so only an ownership check yields `guest`
            // here.
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        const net::ShareCredentials credentials = net::ReadShareCredentials(path);
        EXPECT_EQ(credentials.user, c.read ? "alice" : "guest") << c.name;
        EXPECT_EQ(credentials.password, c.read ? "s3cret=2" : "") << c.name;
        EXPECT_EQ(credentials.domain, c.read ? "HOME" : "") << c.name;
    }

    // Nothing there, or a folder in the file's place: a guest login.
    EXPECT_EQ(net::ReadShareCredentials(dir / "missing").user, "guest");
    fs::create_directory(dir / "folder");
    // With no group or other bits, the mode cannot be why the folder is refused.
    fs::permissions(dir / "folder", fs::perms::owner_all);
    EXPECT_EQ(net::ReadShareCredentials(dir / "folder").user, "guest");
}

} // namespace
