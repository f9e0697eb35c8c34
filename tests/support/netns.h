#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

/// Runs a command through the shell with its output thrown away; true when it exited with 0.
bool RunQuiet(const std::string& command);

/// Network namespaces that a test makes; all are removed when the object goes, so also when
/// a test fails. Nothing in them can reach the machine's own network.
class Namespaces
{
public:
    /// Empty when namespaces can be made here; otherwise why not.
    Namespaces();
    ~Namespaces();
    Namespaces(const Namespaces&) = delete;
    Namespaces& operator=(const Namespaces&) = delete;

    const std::string& SkipReason() const { return m_skipReason; }
    /// Makes a namespace named after `tag` and this process; empty (and SkipReason set) when
    /// that fails.
    std::string Add(const std::string& tag);
    /// Files that `ip netns exec` shows in place of /etc/<name> inside `ns`, removed with it.
    void EtcFile(const std::string& ns, const std::string& name, const std::string& content);
    /// Waits until `address` answers ping from `ns`, at most a few seconds; an IPv6 link takes a
    /// moment after it comes up before neighbour discovery works. False when it never does.
    static bool WaitForAnswer(const std::string& ns, const std::string& address);
    /// Marks the setup as failed with `reason` unless `built`.
    bool Check(bool built, const std::string& reason);

    /// Runs `work` on a thread that has joined `ns`; a namespace belongs to a thread, and
    /// sockets and spawned programs take the one of the thread that makes them.
    template <typename Work> static auto In(const std::string& ns, Work work)
    {
        decltype(work()) result{};
        std::thread([&] {
            const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
            const bool joined = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0)
                close(fd);
            if (joined)
                result = work();
            else
                ADD_FAILURE() << "cannot join " << ns << ": " << std::strerror(errno);
        }).join();
        return result;
    }

private:
    std::vector<std::string> m_names;
    std::string m_skipReason;
};

} // namespace testsupport
