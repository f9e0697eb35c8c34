/*
 * Cuts the calling thread off from outside networks and polls for links that a test brings up.
 * Both functions act on that thread's current network namespace. The shell started while waiting
 * inherits it, so a wait after a successful entry sees the new namespace's links.
 */
#include "tests/support/own_network.h"

#include "common/platform/posix/unique_fd.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>

namespace testsupport {

bool EnterOwnNetwork(std::string& why)
{
    if (unshare(CLONE_NEWNET) != 0) {
        why = std::string("cannot make a network namespace: ") + std::strerror(errno);
        return false;
    }
    // An interface ioctl needs a socket as its handle, and a socket belongs to the namespace it
    // was opened in. Opened before unshare, this one would reach the old namespace's loopback.
    const platform::UniqueFd control(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (!control || ioctl(control.Get(), SIOCGIFFLAGS, &request) != 0) {
        why = std::string("cannot read the loopback interface: ") + std::strerror(errno);
        return false;
    }
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(control.Get(), SIOCSIFFLAGS, &request) != 0) {
        why = std::string("cannot bring the loopback interface up: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool WaitUntilLinksAreUp(const std::vector<std::string>& names)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        bool allUp = true;
        // The first link found down ends the shell calls of this round; an empty list counts as up
        // at once.
        for (const std::string& name : names)
            allUp = allUp
                    && std::system(
                           ("ip link show " + name + " 2>/dev/null | grep -q 'state UP'").c_str())
                           == 0;
        if (allUp)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace testsupport
