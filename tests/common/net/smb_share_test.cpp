// The share probe against a Samba server that the test starts in a namespace of its own:
//
//   client 192.0.2.1/24 ---- 192.0.2.2/24 server (smbd with the guest share "public")
//                            192.0.2.4/24 (the same machine, no Samba on this address)
//                            203.0.113.0/24: blackhole (a host that drops every packet)

#include "common/net/smb_share.h"
#include "tests/support/netns.h"
#include "tests/support/temp_world.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>

// Handed to posix_spawn below, so that the server starts with the environment of the test.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Makes one blocking TCP connection and closes it again, sending nothing. A socket belongs to the
// network namespace of the thread that creates it, so the answer holds for the namespace the call
// is made in; SetUp therefore calls this through Namespaces::In with the client's name.
bool Accepts(const char* address, std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, address, &target.sin_addr);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    close(fd);
    return connected;
}

// Builds the two namespaces, the share and a running smbd afresh for each test. What the machine
// lacks (the library, smbd, the right to build networks) leads to a skip and not to a failure.
// TearDown also runs after a skip in SetUp, so it has to cope with a server that was never
// started.
class SambaServer : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!net::ShareProbeAvailable())
            GTEST_SKIP() << "built without libsmbclient (LANSCOUT_WITH_SMB is off)";
        const std::string smbd = "/usr/sbin/smbd";
        if (!fs::exists(smbd))
            GTEST_SKIP() << "smbd is not installed (Debian: samba), so no test server can run";
        m_client = m_namespaces.Add("smb-c");
        m_server = m_namespaces.Add("smb-s");
        if (m_client.empty() || m_server.empty())
            GTEST_SKIP() << m_namespaces.SkipReason();
        const std::string c = "ip -n " + m_client + " ";
        const std::string s = "ip -n " + m_server + " ";
        if (!m_namespaces.Check(
                Run("ip link add sc0 netns " + m_client + " type veth peer name ss0 netns "
                    + m_server)
                    && Run(c + "addr add 192.0.2.1/24 dev sc0") && Run(c + "link set sc0 up")
                    && Run(s + "addr add 192.0.2.2/24 dev ss0")
                    && Run(s + "addr add 192.0.2.4/24 dev ss0") && Run(s + "link set ss0 up")
                    && Run(c + "route add default via 192.0.2.2")
                    && Run(s + "route add blackhole 203.0.113.0/24"),
                "the test network could not be built with ip"))
            GTEST_SKIP() << m_namespaces.SkipReason();

        const std::string dir = m_folder.Path().string();
        for (const char* sub : {"run", "lock", "state", "cache", "private", "share"})
            fs::create_directories(dir + "/" + sub);
        fs::create_directories(dir + "/share/sub");
        // Set after the folders are made, because the umask limits the mode that
        // create_directories can give. The guest account needs to pass through the outer folder as
        // well as read the shared ones.
        fs::permissions(dir, fs::perms::all);
        for (const char* shared : {"/share", "/share/sub"})
            fs::permissions(dir + shared, fs::perms::all);
        const std::string config = dir + "/smb.conf";
        testsupport::WriteWholeFile(config, "[global]\n"
                                            "server role = standalone server\n"
                                            "map to guest = Bad User\n"
                                            "interfaces = 192.0.2.2\n"
                                            "bind interfaces only = yes\n"
                                            "smb ports = 445\n"
                                            "disable netbios = yes\n"
                                            "load printers = no\n"
                                            "printcap name = /dev/null\n"
                                            "pid directory = "
                                                + dir
                                                + "/run\n"
                                                  "lock directory = "
                                                + dir
                                                + "/lock\n"
                                                  "state directory = "
                                                + dir
                                                + "/state\n"
                                                  "cache directory = "
                                                + dir
                                                + "/cache\n"
                                                  "private dir = "
                                                + dir
                                                + "/private\n"
                                                  "log file = "
                                                + dir
                                                + "/log.smbd\n"
                                                  "[public]\n"
                                                  "path = "
                                                + dir
                                                + "/share\n"
                                                  "guest ok = yes\n"
                                                  "read only = yes\n");
        const std::string ns = m_server;
        // "ip netns exec" replaces itself with smbd, so the spawned process id becomes that of
        // smbd. With --foreground smbd does not move to the background under another id, and with
        // --no-process-group it stays in the group set up below.
        std::vector<std::string> words{
            "ip", "netns", "exec", ns, smbd, "--foreground", "--no-process-group", "-s", config};
        // These pointers lead into the strings of words, which must stay alive and unchanged until
        // posix_spawn has returned.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // smbd and the children it forks get a process group of their own: smbd signals its
        // whole group when it ends, which must not reach the test, and the group is what the
        // test ends.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Zero makes the child's own process id its group id, which is why TearDown can address
        // the group as -m_smbd.
        posix_spawnattr_setpgroup(&attributes, 0);
        const int spawned =
            posix_spawn(&m_smbd, "/usr/sbin/ip", nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        // posix_spawn returns the error number itself and leaves the process id unspecified on
        // failure. Setting it back to 0 keeps TearDown from signalling some other group.
        if (spawned != 0) {
            m_smbd = 0;
            GTEST_SKIP() << "smbd could not be started";
        }
        const Clock::time_point deadline = Clock::now() + 20s;
        // Tries from the client's side every 50 ms, so success proves the link and the listening
        // port together. The waitpid call does not block; it returns the process id only once smbd
        // has ended, which cuts the 20 second wait short.
        while (!testsupport::Namespaces::In(m_client, [] { return Accepts("192.0.2.2", 445); })) {
            if (Clock::now() > deadline || waitpid(m_smbd, nullptr, WNOHANG) == m_smbd) {
                GTEST_SKIP() << "smbd did not start listening here (see its log in the test's"
                                " folder); the share probe cannot be tested";
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    void TearDown() override
    {
        // The test for a positive id matters: with 0, kill would signal the test's own process
        // group. The negative id reaches smbd and its children, while waitpid collects only smbd,
        // the direct child.
        if (m_smbd > 0) {
            kill(-m_smbd, SIGTERM);
            waitpid(m_smbd, nullptr, 0);
        }
    }

    static bool Run(const std::string& command) { return testsupport::RunQuiet(command); }

    // Made before the world moves TMPDIR into its own private folder, so that the guest
    // account smbd maps to can reach the share.
    testsupport::TempDir m_folder;
    // Members are destroyed in reverse order and only after TearDown, so the server has been told
    // to end and collected before its folder goes.
    testsupport::TempWorld m_world;
    testsupport::Namespaces m_namespaces;
    std::string m_client;
    std::string m_server;
    // Stays 0 as long as there is no server to end.
    pid_t m_smbd = 0;
};

TEST_F(SambaServer, ListableShareIsFoundAndEverythingElseIsDecidedInTime)
{
    struct Case
    {
        const char* name;
        const char* url;
        bool found;
        std::chrono::milliseconds atMost;
    };
    const Case cases[] = {
        {"guest share", "smb://192.0.2.2/public", true, 5000ms},
        {"folder of the share", "smb://192.0.2.2/public/sub", true, 5000ms},
        {"missing folder of the share", "smb://192.0.2.2/public/nosuch", false, 5000ms},
        {"unknown share", "smb://192.0.2.2/nosuch", false, 5000ms},
        {"host without Samba", "smb://192.0.2.4/public", false, 5000ms},
        {"host that drops packets", "smb://203.0.113.5/public", false, 5000ms},
    };
    for (const Case& c : cases) {
        // The clock is read inside the function that runs in the client's namespace, so the time
        // taken to enter and leave the namespace is not charged to the probe.
        const auto [found, took] = testsupport::Namespaces::In(m_client, [&] {
            const Clock::time_point start = Clock::now();
            const bool listed = net::ShareCanBeListed(c.url);
            return std::pair(listed, Clock::now() - start);
        });
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_LT(took, c.atMost) << c.name;
    }
}

} // namespace
