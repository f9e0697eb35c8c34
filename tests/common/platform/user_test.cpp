/*
 * Checks that the user name comes from the account of the effective user id, and from USER only
 * when that id has no account. The first case is compared with what the id command prints. The
 * second needs root: a child process takes on an unknown id, asks for the name and sends the
 * answer back through a pipe.
 */
#include "common/platform/user.h"
#include "tests/support/temp_world.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ScopedEnv;

// Returns an empty string if the command cannot be started, which the caller has to rule out
// before comparing.
std::string CommandOutput(const char* command)
{
    std::string output;
    if (FILE* pipe = popen(command, "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

TEST(UserName, IsTheAccountNameEvenWhenUserSaysOtherwise)
{
    const std::string expected = CommandOutput("id -un");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(platform::GetUserName(), expected);
    const ScopedEnv user("USER", "someone-else");
    EXPECT_EQ(platform::GetUserName(), expected);
}

// A user id without an account entry, as containers often run with, is left to $USER.
TEST(UserName, FallsBackToUserWithoutAnAccountEntry)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can take on a user id without an account";
    constexpr uid_t kUnknown = 54321;
    if (getpwuid(kUnknown) != nullptr)
        GTEST_SKIP() << "user id " << kUnknown << " has an account here";
    const struct
    {
        std::optional<std::string> user;
        std::optional<std::string> expected;
    } cases[] = {
        {"from-environment", "from-environment"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ScopedEnv user("USER", c.user);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        // The change of user id stays in the child, so the parent is still root for the next case.
        const pid_t child = fork();
        if (child == 0) {
            close(report[0]);
            if (seteuid(kUnknown) != 0)
                _exit(2);
            // Test assertions in the child would not reach the parent, so the answer goes through
            // the pipe and failures become exit codes. The prefix keeps a user called "none" apart
            // from no name at all. _exit leaves without flushing output buffers copied from the
            // parent.
            const auto name = platform::GetUserName();
            const std::string text = name ? "name:" + *name : "none";
            _exit(write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size())
                      ? 0
                      : 3);
        }
        // With its own writing end open, the parent would never see the end of the data and the
        // loop below would hang.
        close(report[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(text, c.expected ? "name:" + *c.expected : "none") << c.user.value_or("(unset)");
    }
}

} // namespace
