#include "tests/support/as_nobody.h"

namespace testsupport {

std::string NameOf(Runner runner)
{
    switch (runner) {
    case Runner::Root:
        return "Root";
    case Runner::NobodyWithDatagramSockets:
        return "NobodyWithDatagramSockets";
    case Runner::NobodyWithoutDatagramSockets:
        return "NobodyWithoutDatagramSockets";
    }
    return {};
}

bool SetPingGroupRange(const std::string& ns, Runner runner)
{
    // Root needs no datagram socket, as it may open raw ones; it gets the kernel's default.
    const char* range = runner == Runner::NobodyWithDatagramSockets ? "0 2147483647" : "1 0";
    return RunQuiet("ip netns exec " + ns + " sysctl -qw net.ipv4.ping_group_range='" + range
                    + "'");
}

std::vector<std::string> CommandPrefix(const std::string& ns, Runner runner)
{
    std::vector<std::string> prefix{"/usr/sbin/ip", "netns", "exec", ns};
    if (runner != Runner::Root) {
        // An ordinary user keeps the full bounding set, so the system ping's file capability
        // still works; leaving root takes every capability of the process itself.
        for (const char* argument :
             {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"})
            prefix.emplace_back(argument);
    }
    return prefix;
}

bool GiveToNobody(const std::string& path)
{
    return RunQuiet("chown -R 65534:65534 '" + path + "'");
}

} // namespace testsupport
