#include "common/net/echo.h"

#include "common/net/posix/echo_methods.h"
#include "common/net/posix/icmp_packet.h"
#include "common/net/resolve.h"
#include "common/platform/launch.h"
#include "common/platform/posix/unique_fd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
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

IPv4Address AddressOf(const sockaddr_in& address)
{
    IPv4Address bytes;
    std::memcpy(bytes.data(), &address.sin_addr.s_addr, bytes.size());
    return bytes;
}

// The kernel reports a neighbour that never answered ARP as an ICMP "host unreachable" that
// this machine sends to itself, so an error is told from a real answer by who sent it.
bool IsOwnAddress(const IPv4Address& address)
{
    if (address[0] == 127)
        return true;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool own = false;
    for (const ifaddrs* entry = interfaces; entry != nullptr && !own; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            sockaddr_in interfaceAddress{};
            std::memcpy(&interfaceAddress, entry->ifa_addr, sizeof interfaceAddress);
            own = AddressOf(interfaceAddress) == address;
        }
    }
    freeifaddrs(interfaces);
    return own;
}

// An ICMP error that names our request answers it: true when another host (the target or a
// router on the way) sent it, false when the local stack raised it. Nothing yet: nullopt.
std::optional<bool> ErrorQueueAnswers(int fd, const icmp::EchoRequest& request)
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
            return std::nullopt;
        // The error is followed by the address of the host that sent it (SO_EE_OFFENDER).
        struct
        {
            sock_extended_err error;
            sockaddr_in offender;
        } report{};
        bool reported = false;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_IP || header->cmsg_type != IP_RECVERR)
                continue;
            std::memcpy(&report, CMSG_DATA(header),
                        std::min(sizeof report, header->cmsg_len - CMSG_LEN(0)));
            reported = true;
        }
        // The socket is this call's alone, so a local error (no route, a refused size) is
        // about our request, and it left the machine no way.
        if (reported && report.error.ee_origin == SO_EE_ORIGIN_LOCAL)
            return false;
        const std::span<const std::uint8_t> quoted(data.data(), static_cast<std::size_t>(received));
        if (reported && report.error.ee_origin == SO_EE_ORIGIN_ICMP
            && AddressOf(destination) == request.target && icmp::IsQuotedRequest(quoted, request))
            return !IsOwnAddress(AddressOf(report.offender));
    }
}

// True for the reply, or for an ICMP error about our request from another host; false for
// an error this machine sent itself; nullopt while neither came.
std::optional<bool> ReceivedAnswers(int fd, bool raw, const icmp::EchoRequest& request)
{
    for (;;) {
        std::array<std::uint8_t, kReceiveBufferSize> data;
        sockaddr_in source{};
        socklen_t sourceSize = sizeof source;
        const ssize_t received = recvfrom(fd, data.data(), data.size(), MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr*>(&source), &sourceSize);
        if (received < 0)
            return std::nullopt;
        std::span<const std::uint8_t> message(data.data(), static_cast<std::size_t>(received));
        // A raw socket hands over the whole IP packet and sees every ICMP message of the host,
        // errors for our request included; a datagram socket gets only its own replies.
        if (raw)
            message = icmp::SkipIpHeader(message);
        if (icmp::IsEchoReply(message, AddressOf(source), request))
            return true;
        if (raw && icmp::IsErrorFor(message, request))
            return !IsOwnAddress(AddressOf(source));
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

/// Runs ping to its end with its standard output in a pipe; nullopt when it cannot start.
std::optional<PingRun> RunPing(const std::string& program, const char* const* arguments)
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

    // ping ends by itself after its wait, which closes the pipe. A few lines are all it
    // writes; a bound on what is kept guards against a program that writes without end.
    PingRun run;
    std::array<char, 1024> buffer;
    for (;;) {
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
    run.exitedWithZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

/// The sender of the ICMP error that ping reports as "From <address> icmp_seq=...", if any.
std::optional<IPv4Address> ErrorSender(const std::string& output)
{
    static constexpr std::string_view kPrefix = "From ";
    for (std::size_t line = 0; line < output.size();) {
        const std::size_t end = std::min(output.find('\n', line), output.size());
        const std::string_view text(output.data() + line, end - line);
        line = end + 1;
        if (!text.starts_with(kPrefix))
            continue;
        const std::string_view rest = text.substr(kPrefix.size());
        const std::string sender(rest.substr(0, rest.find_first_not_of("0123456789.")));
        IPv4Address bytes;
        if (inet_pton(AF_INET, sender.c_str(), bytes.data()) == 1)
            return bytes;
    }
    return std::nullopt;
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
    std::optional<PingRun> run = RunPing(program, arguments.data());
    if (!run)
        return std::nullopt;
    // ping exits with 0 only for a real reply. An ICMP error ends it at once with 1, as silence
    // does after the wait; only its "From <address>" line tells the two apart, and who sent
    // the error decides, as it does for the sockets.
    if (run->exitedWithZero)
        return true;
    const std::optional<IPv4Address> sender = ErrorSender(run->output);
    return sender && !IsOwnAddress(*sender);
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
