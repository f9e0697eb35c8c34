#pragma once

#include "tests/support/netns.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace testsupport {

/// Who runs the probe of a test: this process (root, as the test command runs), or the user
/// nobody in a namespace that allows ICMP datagram sockets for users, or in one that does
/// not (the kernel's default), where the system ping is the only way left to send an echo.
enum class Runner
{
    Root,
    NobodyWithDatagramSockets,
    NobodyWithoutDatagramSockets,
};

std::string NameOf(Runner runner);

/// Sets net.ipv4.ping_group_range of `ns` as `runner` needs it; false when it cannot be set.
bool SetPingGroupRange(const std::string& ns, Runner runner);

/// What goes before a program so that it runs in `ns` as `runner` does.
std::vector<std::string> CommandPrefix(const std::string& ns, Runner runner);

/// Gives `path` and everything below it to nobody, so that a program run as nobody can use
/// the test's files; false when that fails.
bool GiveToNobody(const std::string& path);

/// Runs `work` in `ns` as `runner` and hands back its result, which must be plain bytes. For
/// nobody it runs in a child process that joined `ns` and gave up root; the test's process
/// must have no other threads then.
template <typename Work> auto RunIn(const std::string& ns, Runner runner, Work work)
{
    using Result = decltype(work());
    static_assert(std::is_trivially_copyable_v<Result>);
    if (runner == Runner::Root)
        return Namespaces::In(ns, work);
    Result result{};
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        // Leaving root clears every capability, as an ordinary user has none.
        const bool ready = fd >= 0 && setns(fd, CLONE_NEWNET) == 0 && setgroups(0, nullptr) == 0
                           && setresgid(65534, 65534, 65534) == 0
                           && setresuid(65534, 65534, 65534) == 0;
        if (ready) {
            const Result answer = work();
            (void)!write(ends[1], &answer, sizeof answer);
        }
        _exit(ready ? 0 : 1);
    }
    close(ends[1]);
    const ssize_t got = child > 0 ? read(ends[0], &result, sizeof result) : -1;
    close(ends[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof result))
        ADD_FAILURE() << "the probe as nobody in " << ns << " gave no answer (status " << status
                      << ")";
    return result;
}

} // namespace testsupport
