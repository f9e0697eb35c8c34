#pragma once

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

/// A child process that takes the lock every INI writer of `folder` takes and then stops
/// (SIGSTOP) while it holds it: a writer that froze. It is killed and reaped when the object
/// ends, or earlier by `End`, and only once, so a process id reused by then is never signalled.
class StoppedLockHolder
{
public:
    explicit StoppedLockHolder(const std::string& folder)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // A process group of its own: a stopped member of the group that ctest shares
            // with every test would make the kernel send SIGHUP and SIGCONT to all of them
            // when that group is orphaned (a runner without job control).
            setpgid(0, 0);
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                _exit(1);
            (void)!write(ready[1], "x", 1);
            // Its own group is orphaned in turn once the test has ended; it keeps the lock
            // all the same until it is killed.
            signal(SIGHUP, SIG_IGN);
            for (;;)
                raise(SIGSTOP);
        }
        close(ready[1]);
        if (m_pid > 0)
            setpgid(m_pid, m_pid);
        char byte = 0;
        int status = 0;
        m_holding = m_pid > 0 && read(ready[0], &byte, 1) == 1
                    && waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
        close(ready[0]);
    }
    StoppedLockHolder(const StoppedLockHolder&) = delete;
    StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;
    ~StoppedLockHolder() { End(); }

    /// True when the child holds the lock and has stopped.
    bool Holding() const { return m_holding; }
    pid_t Pid() const { return m_pid; }

    /// Whether the child has ended by now (a stray signal, say), without reaping it.
    bool Ended() const
    {
        siginfo_t info{};
        return m_pid > 0
               && waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
               && info.si_pid == m_pid;
    }

    void End()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_holding = false;
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

} // namespace testsupport
