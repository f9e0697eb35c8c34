// Two in-process ratios of scan_speed.sh, each measured by turns with its reference so that
// both see the same machine load:
//   echo <rounds>            EchoHost("127.0.0.1") against a bare ICMP echo on one socket
//   stamp <folder> <rounds>  one stamp (Store::SaveLastRunDate) on a 1,000-profile file in
//                            <folder> against a bare write, fsync and rename of the same bytes

#include "common/net/echo.h"
#include "lsc/core/store.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MedianMicroseconds(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double Time(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Runs both by turns and prints their medians and the ratio.
void Compare(const char* what, int rounds, const std::function<void()>& ours,
             const std::function<void()>& reference)
{
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(Time(ours));
        b.push_back(Time(reference));
    }
    const double oursUs = MedianMicroseconds(a);
    const double referenceUs = MedianMicroseconds(b);
    std::printf("%s: %.1f us against %.1f us, ratio %.2f\n", what, oursUs, referenceUs,
                oursUs / referenceUs);
}

std::uint16_t Checksum(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2 != 0)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// The fewest calls an echo takes: a socket, one request, a wait, the reply, the close. It uses
// the same kind of socket that EchoHost gets here (datagram where allowed, else raw).
bool BareEcho()
{
    static std::uint16_t sequence = 0;
    int type = SOCK_DGRAM;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        type = SOCK_RAW;
        fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    }
    if (fd < 0)
        return false;
    std::array<std::uint8_t, 64> packet{};
    packet[0] = 8; // echo request
    packet[4] = 0x4c;
    packet[5] = 0x53;
    ++sequence;
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    const std::uint16_t sum = Checksum(packet.data(), packet.size());
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    bool answered = false;
    for (int tries = 0; tries < 4 && !answered; ++tries) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 1000) <= 0)
            break;
        std::array<std::uint8_t, 256> reply{};
        const ssize_t got = recv(fd, reply.data(), reply.size(), 0);
        // A raw socket sees the IP header, and on loopback our own request too.
        const std::size_t skip = type == SOCK_RAW && got > 0 ? (reply[0] & 0x0f) * 4u : 0;
        answered = got > static_cast<ssize_t>(skip) && reply[skip] == 0;
    }
    close(fd);
    return answered;
}

int Echo(int rounds)
{
    if (!net::EchoHost("127.0.0.1") || !BareEcho()) {
        std::fprintf(stderr, "no echo from 127.0.0.1\n");
        return 1;
    }
    Compare(
        "EchoHost(127.0.0.1) against a bare echo", rounds, [] { net::EchoHost("127.0.0.1"); },
        [] { BareEcho(); });
    return 0;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void BareReplace(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())
        || fsync(fd) != 0 || close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0)
        std::abort();
}

int Stamp(const std::string& folder, int rounds)
{
    const std::string config = folder + "/config";
    std::filesystem::create_directories(config + "/Lanscout");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::string ini = "[settings]\nHideBatch=1\n";
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        ini += "[Profile " + n + "]\nHostName=/tmp\nExecute=/bin/true\nParameters=--id " + n
               + "\nDoIfFound=1\nOnceAday=0\nNumberOfDays=1\nLastRunDate=\n";
    }
    const std::string path = config + "/Lanscout/Lanscout.ini";
    std::ofstream(path, std::ios::binary) << ini;

    lsc::Store store;
    store.LoadProfile("Profile 500");
    int turn = 0;
    // Two dates by turns, so every stamp changes the file.
    const auto stamp = [&] {
        store.Record().LastRunDate = (++turn % 2 != 0) ? "12/21/26" : "12/22/26";
        store.SaveLastRunDate("Profile 500");
    };
    stamp();
    const std::string bytes = ReadAll(path);
    const std::string bare = folder + "/bare.ini";
    Compare("one stamp on a 1,000-profile file against write+fsync+rename", rounds, stamp,
            [&] { BareReplace(bare, bytes); });
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "echo" && argc == 3)
        return Echo(std::atoi(argv[2]));
    if (mode == "stamp" && argc == 4)
        return Stamp(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: speed_bench echo <rounds> | stamp <folder> <rounds>\n");
    return 2;
}
