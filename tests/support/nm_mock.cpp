/*
 * Runs a private D-Bus daemon in a directory of its own and, if asked, a python-dbusmock process
 * on it that plays NetworkManager. The constructor starts both and waits until each is usable, and
 * the destructor ends them in reverse order. In between, the methods change the mock's state by
 * running gdbus once per call, with arguments written as GVariant text. Object paths read from the
 * replies are what later calls take as their device and access point.
 */
#include "tests/support/nm_mock.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
// Debian's own interpreter: the mock's package installs its module for it alone.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kGdbus = "/usr/bin/gdbus";
constexpr const char* kService = "org.freedesktop.NetworkManager";
// Shared by both waits of the constructor: what the daemon uses up is no longer there for the
// mock.
constexpr auto kStartTime = std::chrono::seconds(15);

// Starts a program without waiting for it; -1 when that fails, otherwise the caller must reap the
// process. args[0] must be a full path, as posix_spawn does not search PATH. The argument pointers
// lead into `args`, which outlives the call.
pid_t Spawn(const std::vector<std::string>& args, int outFd = -1)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output does not inherit O_CLOEXEC, so the child keeps that one and
    // loses the pipe's own descriptors when the program starts.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a program to its end; its standard output, and whether it ended with 0.
bool RunCapture(const std::vector<std::string>& args, std::string& out)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = Spawn(args, fds[1]);
    // While this process held a write end, the read below would never see the end of the output.
    // After a failed Spawn it makes the read end at once.
    close(fds[1]);
    out.clear();
    char buffer[4096];
    // Read to the end before waiting: a child with more output than the pipe holds would otherwise
    // block, and waitpid with it.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void End(pid_t pid)
{
    // A process that never started has no id to signal, and kill takes 0 and -1 as whole groups of
    // processes.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// The first quoted text of gdbus's reply: "('/a/path',)" gives "/a/path".
std::string FirstQuoted(const std::string& reply)
{
    // In "('/a/path',)" the quotes are at 1 and 9, so the result is the 9 - 1 - 1 = 7 characters
    // from 2 on. Without a quote, npos + 1 wraps to 0, the second search fails as well and the
    // result is empty.
    const std::size_t open = reply.find('\'');
    const std::size_t close = reply.find('\'', open + 1);
    return open == std::string::npos || close == std::string::npos
               ? std::string()
               : reply.substr(open + 1, close - open - 1);
}

// The policy lets any client own any name, which the mock needs to take NetworkManager's. The
// socket path goes into the XML unescaped, so it must not hold characters such as & or <.
std::string Config(const std::string& socket)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path="
           + socket
           + "</listen>\n"
             "  <auth>EXTERNAL</auth>\n"
             "  <policy context=\"default\">\n"
             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
             "    <allow eavesdrop=\"true\"/>\n"
             "    <allow own=\"*\"/>\n"
             "  </policy>\n"
             "</busconfig>\n";
}

} // namespace

// Names the first thing that is missing, or returns an empty string when all are there. The module
// is tested by importing it, with the same interpreter that later runs the mock.
std::string NmMock::Missing()
{
    if (access(kDaemon, X_OK) != 0)
        return "dbus-daemon is not installed (Debian: dbus-daemon)";
    if (access(kGdbus, X_OK) != 0)
        return "gdbus is not installed (Debian: libglib2.0-bin)";
    std::string out;
    if (!RunCapture({kPython, "-c", "import dbusmock"}, out))
        return "python-dbusmock is not installed for /usr/bin/python3 (Debian: python3-dbusmock)";
    return {};
}

// Members are initialised in the order of their declaration, so the class must declare m_dir,
// m_address and m_env in that order. A failure is left in m_error instead of thrown, so the
// destructor still ends what was started.
NmMock::NmMock(bool withNetworkManager)
    : m_address("unix:path=" + (m_dir / "bus")), m_env("DBUS_SYSTEM_BUS_ADDRESS", m_address)
{
    const std::string config = m_dir / "bus.conf";
    std::ofstream(config) << Config(m_dir / "bus");
    m_daemon = Spawn({kDaemon, "--config-file=" + config, "--nofork", "--nopidfile"});
    const auto deadline = std::chrono::steady_clock::now() + kStartTime;
    struct stat info
    {
    };
    // The daemon creates the socket file when it starts to listen, so its appearance shows that
    // clients can connect.
    while (stat((m_dir / "bus").c_str(), &info) != 0) {
        if (m_daemon < 0 || std::chrono::steady_clock::now() > deadline) {
            m_error = "dbus-daemon did not come up";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!withNetworkManager)
        return;
    // The command line gives no address: --system makes the mock look in DBUS_SYSTEM_BUS_ADDRESS,
    // which must therefore be set in the environment before this.
    m_mock = Spawn({kPython, "-m", "dbusmock", "--system", "--template", "networkmanager"});
    for (std::string out;;) {
        // A running process is not enough: the mock can be called only once it owns its name. The
        // bus itself is asked, as it answers before the mock does; a failed call leaves no "true"
        // and is tried again.
        RunCapture({kGdbus, "call", "--address", m_address, "--dest", "org.freedesktop.DBus",
                    "--object-path", "/org/freedesktop/DBus", "--method",
                    "org.freedesktop.DBus.NameHasOwner", kService},
                   out);
        if (out.find("true") != std::string::npos)
            return;
        if (m_mock < 0 || std::chrono::steady_clock::now() > deadline) {
            m_error = "the NetworkManager mock did not come up";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

NmMock::~NmMock()
{
    // A stopped process acts on SIGTERM only after it continues, so without this End would wait
    // forever.
    if (m_frozen)
        kill(m_mock, SIGCONT);
    End(m_mock);
    End(m_daemon);
}

// A failed call marks the test as failed but does not end it; the caller goes on with whatever was
// printed, from which FirstQuoted may make an empty path.
std::string NmMock::Call(const std::string& path, const std::string& method,
                         const std::vector<std::string>& args) const
{
    std::vector<std::string> command{kGdbus,   "call",          "--address", m_address,  "--dest",
                                     kService, "--object-path", path,        "--method", method};
    command.insert(command.end(), args.begin(), args.end());
    std::string out;
    EXPECT_TRUE(RunCapture(command, out)) << method << " failed: " << out;
    return out;
}

std::string NmMock::AddWifiDevice(const std::string& name, int state) const
{
    return FirstQuoted(Call("/org/freedesktop", "org.freedesktop.DBus.Mock.AddWiFiDevice",
                            {Text(name), Text(name), std::to_string(state)}));
}

std::string NmMock::AddAccessPoint(const std::string& device, const std::string& name,
                                   const std::string& ssid, const std::string& bssid) const
{
    // The prefixes fix the GVariant type, since a bare whole number is read as a signed 32-bit
    // one.
    return FirstQuoted(Call("/org/freedesktop", "org.freedesktop.DBus.Mock.AddAccessPoint",
                            {Text(device), Text(name), Text(ssid), Text(bssid), "uint32 2",
                             "uint32 2412", "uint32 54000", "byte 80", "uint32 0"}));
}

void NmMock::Connect(const std::string& device, const std::string& accessPoint,
                     const std::string& ssid, const std::string& name) const
{
    // The template finds the access point by its name.
    const std::string connection =
        FirstQuoted(Call("/org/freedesktop", "org.freedesktop.DBus.Mock.AddWiFiConnection",
                         {Text(device), Text(name), Text(ssid), Text("")}));
    // Needs the connection's path from the call before. The device goes in as an array with one
    // element.
    Call("/org/freedesktop", "org.freedesktop.DBus.Mock.AddActiveConnection",
         {"[" + Text(device) + "]", Text(connection), Text(accessPoint), Text(name), "uint32 2"});
    // The template leaves out the device's active access point, which NetworkManager has.
    Call(device, "org.freedesktop.DBus.Mock.AddProperty",
         {Text("org.freedesktop.NetworkManager.Device.Wireless"), Text("ActiveAccessPoint"),
          "<objectpath " + Text(accessPoint) + ">"});
}

// `value` is passed on as it is, so the caller writes it as GVariant text, with quotes around a
// string; the other arguments are quoted here.
void NmMock::SetProperty(const std::string& path, const std::string& interface,
                         const std::string& name, const std::string& value) const
{
    Call("/org/freedesktop", "org.freedesktop.DBus.Mock.SetProperty",
         {Text(path), Text(interface), Text(name), value});
}

void NmMock::SetState(int state) const
{
    Call("/org/freedesktop", "org.freedesktop.DBus.Mock.SetGlobalConnectionState",
         {"uint32 " + std::to_string(state)});
}

// The stopped mock keeps its connection and its name on the bus but answers nothing, so clients
// see a service that hangs rather than one that is gone. It needs a running mock, and methods that
// go through Call get no reply from then on.
void NmMock::Freeze()
{
    kill(m_mock, SIGSTOP);
    m_frozen = true;
}

// Makes a GVariant string literal, in which a quote or backslash would end or alter the text
// unless escaped: it's becomes 'it\'s'.
std::string NmMock::Text(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

} // namespace testsupport
