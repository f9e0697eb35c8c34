#include "common/net/echo.h"

#include "common/net/posix/echo_methods.h"
#include "common/net/posix/icmp_packet.h"
#include "common/net/resolve.h"
#include "common/platform/launch.h"
#include "common/platform/posix/unique_fd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace net {
namespace echo_methods {
namespace {

using Clock = std::chrono::steady_clock;

/// Large enough for any IPv4 packet a router sends back on an ordinary link.
constexpr std::size_t kReceiveBufferSize = 2048;

IPv4Address AddressOf(const sockaddr_in& address)
{
    IPv4Address bytes;
    std::memcpy(bytes.data(), &address.sin_addr.s_addr, bytes.size());
    return bytes;
}

// An ICMP error that names our request counts like a reply: the host or a router on the way
// answered. Errors the local stack raises before anything left the machine do not.
bool ErrorQueueAnswers(int fd, const icmp::EchoRequest& request)
{
    for (;;) {
        std::array<std::uint8_t, kReceiveBufferSize> data;
        std::array<char, 512> control;
        sockaddr_in destination{};
        iovec vector{data.data(), data.size()};
        msghdr message{};
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        const ssize_t received = recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (received < 0)
            return false;
        bool fromIcmp = false;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_IP || header->cmsg_type != IP_RECVERR)
                continue;
            sock_extended_err error;
            std::memcpy(&error, CMSG_DATA(header), sizeof error);
            fromIcmp = error.ee_origin == SO_EE_ORIGIN_ICMP;
        }
        const std::span<const std::uint8_t> quoted(data.data(), static_cast<std::size_t>(received));
        if (fromIcmp && AddressOf(destination) == request.target
            && icmp::IsQuotedRequest(quoted, request))
            return true;
    }
}

bool ReceivedAnswers(int fd, bool raw, const icmp::EchoRequest& request)
{
    for (;;) {
        std::array<std::uint8_t, kReceiveBufferSize> data;
        sockaddr_in source{};
        socklen_t sourceSize = sizeof source;
        const ssize_t received = recvfrom(fd, data.data(), data.size(), MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr*>(&source), &sourceSize);
        if (received < 0)
            return false;
        std::span<const std::uint8_t> message(data.data(), static_cast<std::size_t>(received));
        // A raw socket hands over the whole IP packet and sees every ICMP message of the host,
        // errors for our request included; a datagram socket gets only its own replies.
        if (raw)
            message = icmp::SkipIpHeader(message);
        if (icmp::IsEchoReply(message, AddressOf(source), request)
            || (raw && icmp::IsErrorFor(message, request)))
            return true;
    }
}

std::optional<bool> EchoBySocket(int type, const IPv4Address& target,
                                 std::chrono::milliseconds wait)
{
    const platform::UniqueFd socketHandle(socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP));
    const int fd = socketHandle.Get();
    if (fd < 0)
        return std::nullopt;
    // Without this an unreachable host would only show as silence until the wait ran out.
    const int enable = 1;
    setsockopt(fd, SOL_IP, IP_RECVERR, &enable, sizeof enable);

    // A fresh random identity per call, so a late reply to an earlier echo (ours or another
    // process's) is never taken for the answer to this one.
    std::random_device random;
    const std::uint32_t identity = random();
    icmp::EchoRequest request;
    request.target = target;
    request.identifier = static_cast<std::uint16_t>(identity >> 16);
    request.sequence = static_cast<std::uint16_t>(identity & 0xffff);
    request.kernelSetsIdentifier = type == SOCK_DGRAM;
    const std::vector<std::uint8_t> packet = icmp::BuildEchoRequest(request);

    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    std::memcpy(&destination.sin_addr.s_addr, target.data(), target.size());
    const ssize_t sent =
        sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
               sizeof destination);
    // No route, a broadcast address, a firewall rule: nothing left the machine to be answered.
    if (sent != static_cast<ssize_t>(packet.size()))
        return false;

    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::max<long long>(remaining, 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        if ((entry.revents & POLLERR) != 0 && ErrorQueueAnswers(fd, request))
            return true;
        if ((entry.revents & POLLIN) != 0 && ReceivedAnswers(fd, type == SOCK_RAW, request))
            return true;
        if (Clock::now() >= deadline)
            return false;
    }
}

} // namespace

std::optional<bool> EchoByDatagramSocket(const IPv4Address& target, std::chrono::milliseconds wait)
{
    return EchoBySocket(SOCK_DGRAM, target, wait);
}

std::optional<bool> EchoByRawSocket(const IPv4Address& target, std::chrono::milliseconds wait)
{
    return EchoBySocket(SOCK_RAW, target, wait);
}

std::optional<bool> EchoBySystemPing(const IPv4Address& target, std::chrono::milliseconds wait)
{
    std::array<char, INET_ADDRSTRLEN> address{};
    inet_ntop(AF_INET, target.data(), address.data(), address.size());
    // ping waits in whole seconds; rounding up keeps the caller's wait as the least it gets.
    const std::string seconds = std::to_string(std::max<long long>(1, (wait.count() + 999) / 1000));
    // A fixed argument vector with the numeric address only: no shell, and nothing the user
    // typed reaches the command line.
    std::array<const char*, 8> arguments{"ping",          "-n",           "-c",   "1", "-W",
                                         seconds.c_str(), address.data(), nullptr};

    const std::string program = platform::FindProgram("ping");
    if (program.empty())
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawnError = posix_spawn(&child, program.c_str(), &actions, nullptr,
                                       const_cast<char* const*>(arguments.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
        return std::nullopt;

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // ping exits with 0 only for a real reply; an ICMP error it saw ends it with 1 like
    // silence does, so through this last resort only replies count.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace echo_methods

bool EchoHost(const std::string& name, std::chrono::milliseconds wait)
{
    const std::optional<IPv4Address> target = ResolveHostAddress(name);
    if (!target)
        return false;
    for (const auto method : {echo_methods::EchoByDatagramSocket, echo_methods::EchoByRawSocket,
                              echo_methods::EchoBySystemPing}) {
        if (const std::optional<bool> answered = method(*target, wait))
            return *answered;
    }
    return false;
}

} // namespace net
