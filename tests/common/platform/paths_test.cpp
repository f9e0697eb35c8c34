/*
 * Checks the platform's folder and path functions against tables of inputs. The environment
 * variables are set anew for each case and last for one round of the loop; an empty optional
 * stands for an unset variable, which is a different case from an empty string.
 */
#include "common/platform/paths.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

using testsupport::ScopedEnv;

TEST(Paths, AppDataFolderFollowsTheBaseDirectoryRules)
{
    // The entry lies in storage that a later account lookup may overwrite, so the home folder is
    // copied before the function under test runs.
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    const std::string accountHome = account->pw_dir;
    // An absolute XDG_CONFIG_HOME wins, without its trailing slashes unless it is the root itself.
    // Otherwise ".config" is joined to the home with a single slash, so "/h/" gives "/h/.config"
    // and "/" gives "/.config".
    const struct
    {
        const char* name;
        std::optional<std::string> config;
        std::optional<std::string> home;
        std::string expected;
    } cases[] = {
        {"config home set", "/x/config", "/h", "/x/config"},
        {"config home with trailing slashes", "/x/config//", "/h", "/x/config"},
        {"config home empty", "", "/h", "/h/.config"},
        {"config home unset", std::nullopt, "/h/", "/h/.config"},
        {"config home relative is ignored", "relative/config", "/h", "/h/.config"},
        {"home is the root", std::nullopt, "/", "/.config"},
        {"config home is the root", "/", "/h", "/"},
        {"no home in the environment", std::nullopt, std::nullopt, accountHome + "/.config"},
        {"empty home", std::nullopt, "", accountHome + "/.config"},
    };
    for (const auto& c : cases) {
        const ScopedEnv config("XDG_CONFIG_HOME", c.config);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::GetAppDataFolder(), c.expected) << c.name;
    }
}

TEST(Paths, TempFolderEndsInExactlyOneSlash)
{
    const struct
    {
        std::optional<std::string> tmpdir;
        std::string expected;
    } cases[] = {
        {std::nullopt, "/tmp/"},    {"", "/tmp/"}, {"/var/tmp", "/var/tmp/"},
        {"/var/tmp/", "/var/tmp/"}, {"/", "/"},    {"/not/there", "/not/there/"},
    };
    for (const auto& c : cases) {
        const ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(platform::GetTempFolder(), c.expected) << c.tmpdir.value_or("(unset)");
    }
    EXPECT_FALSE(std::filesystem::exists("/not/there")) << "the folder is neither made nor checked";
}

TEST(Paths, ExecutablePathNamesThisTestProgram)
{
    const std::string path = platform::GetExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // The name is that of the built test program, so renaming that target means changing it here
    // too.
    EXPECT_EQ(std::filesystem::path(path).filename(), "common_platform_tests");
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

TEST(Paths, FolderOfKeepsTheLastSlash)
{
    // The result is cut just after the last slash, so a file name can be appended directly.
    // Without a slash it is empty, and a dot in a folder name plays no part.
    const struct
    {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/usr/bin/lsc", "/usr/bin/"}, {"/lsc", "/"}, {"lsc", ""}, {"dir/", "dir/"}, {"", ""},
        {"a/b.c/d", "a/b.c/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FolderOf(c.path), c.folder) << c.path;
}

} // namespace
