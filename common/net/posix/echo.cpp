#include "common/net/echo.h"

#include "common/net/posix/echo_methods.h"
#include "common/net/posix/icmp_packet.h"
#include "common/net/posix/socket_address.h"
#include "common/net/resolve.h"
#include "common/platform/launch.h"
#include "common/platform/posix/unique_fd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace net {
namespace echo_methods {
namespace {

using Clock = std::chrono::steady_clock;

/// Large enough for any IPv4 packet a router sends back on an ordinary link.
constexpr std::size_t kReceiveBufferSize = 2048;
constexpr std::size_t kMaxPingOutput = 64 * 1024;

// The address in a socket address of either family; nullopt for any other family.
std::optional<IpAddress> AddressOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, &address, sizeof v4);
        IPv4Address bytes;
        std::memcpy(bytes.data(), &v4.sin_addr.s_addr, bytes.size());
        return IpAddress(bytes);
    }
    if (address.ss_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, &address, sizeof v6);
        IPv6Address bytes;
        std::memcpy(bytes.data(), v6.sin6_addr.s6_addr, bytes.size());
        return IpAddress(bytes, v6.sin6_scope_id);
    }
    return std::nullopt;
}

bool IsLoopback(const IpAddress& address)
{
    static constexpr IPv6Address kLoopbackV6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return address.isV6 ? address.bytes == kLoopbackV6 : address.bytes[0] == 127;
}

// The kernel reports a neighbour that never answered ARP (or neighbour discovery) as an ICMP
// "host unreachable" that this machine sends to itself, so an error is told from a real answer
// by who sent it.
bool IsOwnAddress(const std::optional<IpAddress>& address)
{
    if (!address)
        return false;
    if (IsLoopback(*address))
        return true;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool own = false;
    for (const ifaddrs* entry = interfaces; entry != nullptr && !own; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr)
            continue;
        sockaddr_storage interfaceAddress{};
        const std::size_t size =
            entry->ifa_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        std::memcpy(&interfaceAddress, entry->ifa_addr, size);
        const std::optional<IpAddress> mine = AddressOf(interfaceAddress);
        own = mine && mine->SameHost(*address);
    }
    freeifaddrs(interfaces);
    return own;
}

// An ICMP error that names our request answers it: true when another host (the target or a
// router on the way) sent it, false when the local stack raised it. Nothing yet: nullopt.
std::optional<bool> ErrorQueueAnswers(int fd, const icmp::EchoRequest& request)
{
    const bool v6 = request.target.isV6;
    for (;;) {
        std::array<std::uint8_t, kReceiveBufferSize> data;
        std::array<char, 512> control;
        sockaddr_storage destination{};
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
            return std::nullopt;
        // The error is followed by the address of the host that sent it (SO_EE_OFFENDER).
        struct
        {
            sock_extended_err error;
            sockaddr_storage offender;
        } report{};
        bool reported = false;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            const bool ours =
                v6 ? header->cmsg_level == SOL_IPV6 && header->cmsg_type == IPV6_RECVERR
                   : header->cmsg_level == SOL_IP && header->cmsg_type == IP_RECVERR;
            if (!ours)
                continue;
            std::memcpy(&report, CMSG_DATA(header),
                        std::min(sizeof report, header->cmsg_len - CMSG_LEN(0)));
            reported = true;
        }
        // The socket is this call's alone, so a local error (no route, a refused size) is
        // about our request, and it left the machine no way.
        if (reported && report.error.ee_origin == SO_EE_ORIGIN_LOCAL)
            return false;
        const int icmpOrigin = v6 ? int{SO_EE_ORIGIN_ICMP6} : int{SO_EE_ORIGIN_ICMP};
        const std::optional<IpAddress> quotedTarget = AddressOf(destination);
        const std::span<const std::uint8_t> quoted(data.data(), static_cast<std::size_t>(received));
        if (reported && report.error.ee_origin == icmpOrigin && quotedTarget
            && quotedTarget->SameHost(request.target) && icmp::IsQuotedRequest(quoted, request))
            return !IsOwnAddress(AddressOf(report.offender));
    }
}

// True for the reply, or for an ICMP error about our request from another host; false for
// an error this machine sent itself; nullopt while neither came.
std::optional<bool> ReceivedAnswers(int fd, bool raw, const icmp::EchoRequest& request)
{
    for (;;) {
        std::array<std::uint8_t, kReceiveBufferSize> data;
        sockaddr_storage source{};
        socklen_t sourceSize = sizeof source;
        const ssize_t received = recvfrom(fd, data.data(), data.size(), MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr*>(&source), &sourceSize);
        if (received < 0)
            return std::nullopt;
        std::span<const std::uint8_t> message(data.data(), static_cast<std::size_t>(received));
        // A raw IPv4 socket hands over the whole IP packet, a raw ICMPv6 socket the message
        // alone. Either sees every ICMP message of the host, errors for our request included;
        // a datagram socket gets only its own replies.
        if (raw && !request.target.isV6)
            message = icmp::SkipIpHeader(message);
        const std::optional<IpAddress> sender = AddressOf(source);
        if (sender && icmp::IsEchoReply(message, *sender, request))
            return true;
        if (raw && icmp::IsErrorFor(message, request))
            return !IsOwnAddress(sender);
    }
}

std::optional<bool> EchoBySocket(int type, const IpAddress& target, std::chrono::milliseconds wait)
{
    const bool v6 = target.isV6;
    const int protocol = v6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};
    const platform::UniqueFd socketHandle(
        socket(v6 ? AF_INET6 : AF_INET, type | SOCK_CLOEXEC, protocol));
    const int fd = socketHandle.Get();
    if (fd < 0)
        return std::nullopt;
    // Without this an unreachable host would only show as silence until the wait ran out.
    const int enable = 1;
    if (v6)
        setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &enable, sizeof enable);
    else
        setsockopt(fd, SOL_IP, IP_RECVERR, &enable, sizeof enable);

    // A fresh random identity per call, so a late reply to an earlier echo (ours or another
    // process's) is never taken for the answer to this one.
    // getentropy is one system call; a random_device opens, reads and closes a device file.
    std::uint32_t identity = 0;
    if (getentropy(&identity, sizeof identity) != 0) {
        static std::atomic<std::uint32_t> counter{static_cast<std::uint32_t>(getpid()) << 16};
        identity = counter.fetch_add(1);
    }
    icmp::EchoRequest request;
    request.target = target;
    request.identifier = static_cast<std::uint16_t>(identity >> 16);
    request.sequence = static_cast<std::uint16_t>(identity & 0xffff);
    request.kernelSetsIdentifier = type == SOCK_DGRAM;
    const std::vector<std::uint8_t> packet = icmp::BuildEchoRequest(request);

    socklen_t destinationSize = 0;
    const sockaddr_storage destination = SocketAddressOf(target, 0, destinationSize);
    const ssize_t sent = sendto(fd, packet.data(), packet.size(), 0,
                                reinterpret_cast<const sockaddr*>(&destination), destinationSize);
    // No route, a broadcast address, a firewall rule, a link-local address without its
    // interface: nothing left the machine to be answered.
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
        if ((entry.revents & POLLERR) != 0) {
            if (const std::optional<bool> answer = ErrorQueueAnswers(fd, request))
                return *answer;
        }
        if ((entry.revents & POLLIN) != 0) {
            if (const std::optional<bool> answer = ReceivedAnswers(fd, type == SOCK_RAW, request))
                return *answer;
        }
        if (Clock::now() >= deadline)
            return false;
    }
}

struct PingRun
{
    bool exitedWithZero = false;
    std::string output;
};

/// The environment for ping: ours, with the C locale, so its lines read the same everywhere.
std::vector<char*> PingEnvironment()
{
    static char cLocale[] = "LC_ALL=C";
    std::vector<char*> variables{cLocale};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "LC_ALL=", 7) != 0)
            variables.push_back(*variable);
    }
    variables.push_back(nullptr);
    return variables;
}

/// Runs ping with its standard output in a pipe until it ends, or until `deadline`, when it is
/// ended; nullopt when it cannot start.
std::optional<PingRun> RunPing(const std::string& program, const char* const* arguments,
                               Clock::time_point deadline)
{
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0)
        return std::nullopt;
    platform::UniqueFd readEnd(pipeEnds[0]);
    platform::UniqueFd writeEnd(pipeEnds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> environment = PingEnvironment();
    pid_t child = 0;
    const int spawnError = posix_spawn(&child, program.c_str(), &actions, nullptr,
                                       const_cast<char* const*>(arguments), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.Close();
    if (spawnError != 0)
        return std::nullopt;

    // ping closes the pipe when it ends. A few lines are all it writes; a bound on what is
    // kept guards against a program that writes without end.
    PingRun run;
    bool ended = false;
    std::array<char, 1024> buffer;
    for (;;) {
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{readEnd.Get(), POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::max<long long>(remaining, 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            // Whatever ping would still say comes too late to count.
            kill(child, SIGKILL);
            ended = true;
            break;
        }
        const ssize_t count = read(readEnd.Get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (run.output.size() < kMaxPingOutput)
            run.output.append(buffer.data(), static_cast<std::size_t>(count));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return run;
    }
    run.exitedWithZero = !ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

/// The sender of the ICMP error that ping reports as "From <address> icmp_seq=...", if any.
/// An IPv6 sender may carry "%<interface>", and some versions put a ":" after the address.
std::optional<IpAddress> ErrorSender(const std::string& output, bool v6)
{
    static constexpr std::string_view kPrefix = "From ";
    for (std::size_t line = 0; line < output.size();) {
        const std::size_t end = std::min(output.find('\n', line), output.size());
        const std::string_view text(output.data() + line, end - line);
        line = end + 1;
        if (!text.starts_with(kPrefix))
            continue;
        const std::string_view rest = text.substr(kPrefix.size());
        std::string sender(rest.substr(0, rest.find_first_of(" %")));
        if (!sender.empty() && sender.back() == ':')
            sender.pop_back();
        IPv6Address bytes{};
        if (inet_pton(v6 ? AF_INET6 : AF_INET, sender.c_str(), bytes.data()) != 1)
            continue;
        if (v6)
            return IpAddress(bytes);
        return IpAddress(IPv4Address{bytes[0], bytes[1], bytes[2], bytes[3]});
    }
    return std::nullopt;
}

} // namespace

std::optional<bool> EchoByDatagramSocket(const IpAddress& target, std::chrono::milliseconds wait)
{
    return EchoBySocket(SOCK_DGRAM, target, wait);
}

std::optional<bool> EchoByRawSocket(const IpAddress& target, std::chrono::milliseconds wait)
{
    return EchoBySocket(SOCK_RAW, target, wait);
}

std::optional<bool> EchoBySystemPing(const IpAddress& target, std::chrono::milliseconds wait)
{
    const Clock::time_point deadline = Clock::now() + wait;
    const std::string address = target.ToString();
    // Older versions of ping take their wait in whole seconds only, so it gets the wait rounded
    // up and is ended at the caller's deadline: the wait holds to the millisecond with any of
    // them, and a budget shared between several addresses is shared on this path too.
    const std::string seconds = std::to_string(std::max<long long>(1, (wait.count() + 999) / 1000));
    // A fixed argument vector with the numeric address only: no shell, and nothing the user
    // typed reaches the command line.
    std::array<const char*, 9> arguments{
        "ping",          target.isV6 ? "-6" : "-4", "-n",   "-c", "1", "-W",
        seconds.c_str(), address.c_str(),           nullptr};

    const std::string program = platform::FindProgram("ping");
    if (program.empty())
        return std::nullopt;
    std::optional<PingRun> run = RunPing(program, arguments.data(), deadline);
    if (!run)
        return std::nullopt;
    // ping exits with 0 only for a real reply. An ICMP error ends it at once with 1, as silence
    // does after the wait; only its "From <address>" line tells the two apart, and who sent
    // the error decides, as it does for the sockets.
    if (run->exitedWithZero)
        return true;
    const std::optional<IpAddress> sender = ErrorSender(run->output, target.isV6);
    return sender && !IsOwnAddress(sender);
}

} // namespace echo_methods

bool EchoAddress(const IpAddress& target, std::chrono::milliseconds wait)
{
    for (const auto method : {echo_methods::EchoByDatagramSocket, echo_methods::EchoByRawSocket,
                              echo_methods::EchoBySystemPing}) {
        if (const std::optional<bool> answered = method(target, wait))
            return *answered;
    }
    return false;
}

} // namespace net
