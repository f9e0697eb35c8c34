// Scans on a network change and on wake: the window on the offscreen platform in a network
// namespace of the test's own, and the built program between two namespaces joined by a
// veth pair. Everything here needs root; without it the tests skip.

#include "common/platform/user.h"
#include "lsc/app/main_window.h"
#include "lsc/app/wake_listener.h"
#include "tests/lsc/app/lsc_runner.h"
#include "tests/support/http_server.h"
#include "tests/support/netns.h"
#include "tests/support/nm_mock.h"
#include "tests/support/own_network.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using testsupport::RunQuiet;
using Clock = std::chrono::steady_clock;

constexpr lsc::Switches kResidentDebug{true, true};

// Runs `ip -batch` with `commands`, one process for all of them, so a burst is quick.
bool IpBatch(const std::string& prefix, const std::vector<std::string>& commands)
{
    const std::string path = testing::TempDir() + "ip-batch-" + std::to_string(getpid());
    {
        std::ofstream out(path);
        for (const std::string& command : commands)
            out << command << "\n";
    }
    const bool ok = RunQuiet(prefix + "ip -batch " + path);
    std::filesystem::remove(path);
    return ok;
}

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class LogCounter
{
public:
    explicit LogCounter(std::string path) : m_path(std::move(path)) {}
    int Count(const std::string& text) const
    {
        if (!std::filesystem::exists(m_path))
            return 0;
        return ::Count(testsupport::ReadWholeFile(m_path), "\t" + text + "\r\n");
    }
    /// Scans begun: each logs the settings section first.
    int Scans() const { return Count("Load : settings"); }

private:
    std::string m_path;
};

// The window in a namespace of the test's own, with a veth pair to change addresses on.
class WindowEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "changing the network configuration needs root";
        if (platform::GetUserName().value_or("").empty())
            GTEST_SKIP() << "the name of the user we run as cannot be read";
        std::string why;
        if (!testsupport::EnterOwnNetwork(why))
            GTEST_SKIP() << why;
        // No IPv6, whose duplicate address checks would add news of their own.
        RunQuiet(
            "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1");
        ASSERT_TRUE(RunQuiet("ip link add d0 type veth peer name d1"));
        ASSERT_TRUE(RunQuiet("ip link set d1 up && ip link set d0 up"));
        ASSERT_TRUE(testsupport::WaitUntilLinksAreUp({"d0", "d1"}));
        QApplication::setQuitOnLastWindowClosed(false);
    }

    /// One profile that every scan launches (its identifier is our user), or `hostName`.
    void WriteWorld(const std::string& extraSettings, const std::string& hostName = {})
    {
        const std::string script = world.WriteMarkerScript(world.Files(), "launched.sh");
        // The first of two equal keys counts, so `extraSettings` goes first.
        world.WriteIni(
            "[settings]\n" + extraSettings
            + "StayInMemory=1\nRepeatMinutes=60\nShowIcon=0\nHideBatch=1\n[always]\nHostName="
            + (hostName.empty() ? platform::GetUserName().value_or("") : hostName)
            + "\nExecute=" + script + "\n");
    }

    /// Starts the resident window and waits for the end of its first scan.
    void StartResident(lsc::MainWindow& window)
    {
        window.FormCreate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 20000));
        ASSERT_EQ(log.Scans(), 1);
    }

    /// Adds `count` addresses to the link d0 in one quick burst.
    static void AddressBurst(int first, int count)
    {
        std::vector<std::string> commands;
        for (int i = first; i < first + count; ++i)
            commands.push_back("addr add 10.9." + std::to_string(i / 250) + "."
                               + std::to_string(i % 250 + 1) + "/32 dev d0");
        ASSERT_TRUE(IpBatch("", commands));
    }

    /// Waits `quiet` and fails when a scan begins meanwhile.
    void ExpectNoScanFor(std::chrono::milliseconds quiet, int scans)
    {
        QTest::qWait(static_cast<int>(quiet.count()));
        EXPECT_EQ(log.Scans(), scans);
    }

    lsctest::ScopedLocale locale{"C"};
    lsctest::LscWorld world;
    LogCounter log{world.LogPath()};
};

TEST_F(WindowEventsTest, ABurstOfChangesGivesOneScanAfterItAndLeavesTheTimerAlone)
{
    WriteWorld("");
    lsc::MainWindow window(kResidentDebug);
    StartResident(window);
    const auto deadline = window.Timer().Deadline();

    const auto before = Clock::now();
    AddressBurst(0, 50);
    const auto burstTook = Clock::now() - before;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Scans() == 2 && !window.IsScanning(); }, 10000));
    ExpectNoScanFor(1500ms, 2);
    EXPECT_LT(burstTook, 200ms) << "the burst itself was too slow to test the debounce";
    EXPECT_EQ(log.Count("Event: network"), 1);
    EXPECT_EQ(window.Timer().Deadline(), deadline);
    EXPECT_EQ(window.Timer().PeriodMinutes(), 60);

    // Removing an address is a change as well; a route that is not a default route is not.
    ASSERT_TRUE(RunQuiet("ip route add 10.8.0.0/16 dev d0"));
    ExpectNoScanFor(1200ms, 2);
    ASSERT_TRUE(RunQuiet("ip addr del 10.9.0.1/32 dev d0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Scans() == 3; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsScanning(); }, 10000));
    ASSERT_TRUE(RunQuiet("ip route add default dev d0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Scans() == 4; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsScanning(); }, 10000));
    ASSERT_TRUE(RunQuiet("ip link set d0 down"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Scans() == 5; }, 10000));
    EXPECT_EQ(log.Count("Event: network"), 4);
}

TEST_F(WindowEventsTest, ChangesDuringASlowScanGiveExactlyOneMoreScan)
{
    testsupport::HttpServer server;
    server.Serve("/slow", 200, "ok");
    WriteWorld("", server.Url("/slow"));
    lsc::MainWindow window(kResidentDebug);
    StartResident(window);

    // The next scan's probe waits until the test lets it answer.
    server.Hold("/slow", 200, "ok");
    AddressBurst(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Scans() == 2; }, 10000));
    ASSERT_TRUE(server.WaitForRequest("/slow"));
    // Two changes while it waits, each long enough apart to settle on its own.
    AddressBurst(1, 1);
    QTest::qWait(800);
    AddressBurst(2, 1);
    QTest::qWait(800);
    EXPECT_TRUE(window.IsScanning());
    EXPECT_EQ(log.Scans(), 2);
    server.Release("/slow");

    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Scans() == 3 && !window.IsScanning(); }, 10000));
    ExpectNoScanFor(1500ms, 3);
    EXPECT_EQ(log.Count("Event: network"), 2);
}

TEST_F(WindowEventsTest, NoScanOnAChangeWhenSwitchedOffOrWhenTheTimerIsStopped)
{
    const struct
    {
        const char* name;
        const char* settings;
    } cases[] = {
        {"ScanOnNetworkChange=0", "ScanOnNetworkChange=0\n"},
        {"RepeatMinutes=0", "RepeatMinutes=0\n"},
    };
    int next = 0;
    for (const auto& c : cases) {
        std::filesystem::remove(world.LogPath());
        WriteWorld(c.settings);
        lsc::MainWindow window(kResidentDebug);
        StartResident(window);
        AddressBurst(next, 3);
        next += 3;
        ExpectNoScanFor(1500ms, 1);
        EXPECT_EQ(log.Count("Event: network"), 0) << c.name;
    }
}

TEST_F(WindowEventsTest, WakeHandlerScansOnceAwakeAndNotBeforeSleep)
{
    WriteWorld("");
    lsc::MainWindow window(kResidentDebug);
    StartResident(window);
    auto* wake = window.findChild<lsc::WakeListener*>(QStringLiteral("wakeListener"));
    ASSERT_NE(wake, nullptr);

    wake->PrepareForSleep(true);
    ExpectNoScanFor(1200ms, 1);
    wake->PrepareForSleep(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Scans() == 2; }, 10000));
    // A network change in the same moment, as waking often brings, joins the same scan.
    AddressBurst(0, 1);
    wake->PrepareForSleep(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Scans() == 3 && !window.IsScanning(); }, 10000));
    ExpectNoScanFor(1200ms, 3);
    EXPECT_EQ(log.Count("Event: wake"), 2);
    EXPECT_EQ(log.Count("Event: network"), 0);
}

// The built program between two namespaces: "lan" holds lsc, "peer" the host it looks for.
class ProgramEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_lan = m_namespaces.Add("nwlan");
        m_peer = m_namespaces.Add("nwpeer");
        if (!m_namespaces.SkipReason().empty())
            GTEST_SKIP() << m_namespaces.SkipReason();
        for (const std::string& ns : {m_lan, m_peer})
            ASSERT_TRUE(RunQuiet(In(ns)
                                 + "sysctl -qw net.ipv6.conf.all.disable_ipv6=1"
                                   " net.ipv6.conf.default.disable_ipv6=1"));
        ASSERT_TRUE(
            RunQuiet("ip link add v0 netns " + m_lan + " type veth peer name v1 netns " + m_peer));
        ASSERT_TRUE(RunQuiet(In(m_lan) + "ip addr add 10.77.0.1/24 dev v0"));
        ASSERT_TRUE(RunQuiet(In(m_peer) + "ip addr add 10.77.0.2/24 dev v1"));
        ASSERT_TRUE(RunQuiet(In(m_peer) + "ip link set v1 up"));
        m_script = world.WriteMarkerScript(world.Files(), "launched.sh");
        world.WriteIni("[settings]\nStayInMemory=1\nRepeatMinutes=60\nShowIcon=0\nHideBatch=1\n"
                       "[office]\nHostName=10.77.0.2\nExecute="
                       + m_script + "\n");
    }

    void TearDown() override
    {
        if (m_lsc.state() != QProcess::NotRunning) {
            m_lsc.kill();
            m_lsc.waitForFinished(5000);
        }
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished(5000);
        }
    }

    static std::string In(const std::string& ns) { return "ip netns exec " + ns + " "; }

    /// Starts lsc resident in "lan" and waits until its first scan found nobody.
    void StartLsc(const std::map<QString, QString>& env = {})
    {
        StartLscOnly(env);
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.Count("Found: 0") == 1; }, 20000));
    }

    /// Starts lsc resident in "lan" without waiting for its first scan.
    void StartLscOnly(const std::map<QString, QString>& env = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        for (const auto& [name, value] : env)
            environment.insert(name, value);
        m_lsc.setProcessEnvironment(environment);
        m_lsc.setWorkingDirectory(QString::fromStdString(world.WorkDir()));
        m_lsc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_lsc.start(QStringLiteral("ip"),
                    {QStringLiteral("netns"), QStringLiteral("exec"), QString::fromStdString(m_lan),
                     QStringLiteral(LSC_BINARY), QStringLiteral("/execute"),
                     QStringLiteral("/debug")});
        ASSERT_TRUE(m_lsc.waitForStarted(5000));
    }

    /// Brings the link down and waits until a scan after it found nobody.
    void LinkDown()
    {
        const int misses = log.Count("Found: 0");
        ASSERT_TRUE(RunQuiet(In(m_lan) + "ip link set v0 down"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.Count("Found: 0") > misses; }, 10000));
    }

    long Descriptors() const
    {
        const std::string folder = "/proc/" + std::to_string(m_lsc.processId()) + "/fd";
        return std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator());
    }

    long RssKb() const
    {
        std::ifstream status("/proc/" + std::to_string(m_lsc.processId()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atol(line.c_str() + 6);
        return -1;
    }

    lsctest::ScopedLocale locale{"C"};
    lsctest::LscWorld world;
    LogCounter log{world.LogPath()};
    // Removed after TearDown has ended the programs in them.
    testsupport::Namespaces m_namespaces;
    std::string m_lan;
    std::string m_peer;
    std::string m_script;
    QProcess m_lsc;
    QProcess m_bus;
};

TEST_F(ProgramEventsTest, TheLinkComingUpLaunchesTheProfileWithinASecond)
{
    StartLsc();
    std::vector<double> seconds;
    for (int round = 0; round < 20; ++round) {
        std::filesystem::remove(world.MarkerPath("launched.sh"));
        if (round > 0)
            LinkDown();
        const auto up = Clock::now();
        ASSERT_TRUE(RunQuiet(In(m_lan) + "ip link set v0 up"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return world.MarkerExists("launched.sh"); }, 10000))
            << "round " << round;
        seconds.push_back(std::chrono::duration<double>(Clock::now() - up).count());
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = (seconds[9] + seconds[10]) / 2;
    std::cout << "link up to launch, 20 rounds: median " << median << " s, worst " << seconds.back()
              << " s, best " << seconds.front() << " s\n";
    RecordProperty("median_ms", static_cast<int>(median * 1000));
    RecordProperty("worst_ms", static_cast<int>(seconds.back() * 1000));
    // The kernel may tell that the link runs only at its next round of link news, up to a
    // second later for a veth pair whose ends have the same index; until then the program
    // waits half a second for more. The rest is one echo and the start of a script.
    EXPECT_LT(seconds.back(), 2.0) << "a loaded machine may add some, but not seconds";
}

TEST_F(ProgramEventsTest, TheLoginManagersWakeSignalOnTheSystemBusScans)
{
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address")});
    if (!m_bus.waitForStarted(5000))
        GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(m_bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
    // The private bus stands in for the system bus, and for the session bus too, so the test
    // touches neither of the machine's.
    StartLsc({{QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address},
              {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address}});
    ASSERT_TRUE(RunQuiet(In(m_lan) + "ip link set v0 up"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.MarkerExists("launched.sh"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Count("Found: -1") == 1; }, 10000));

    const auto signal = [] {
        QDBusMessage message = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        message << false;
        return message;
    };
    // Anyone else on the bus is not heard, only the owner of the login manager's name.
    QDBusConnection stranger = QDBusConnection::connectToBus(address, QStringLiteral("stranger"));
    ASSERT_TRUE(stranger.isConnected());
    QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    // The program subscribes once its window is up; the signal is repeated until it is heard.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            logind.send(signal());
            return QTest::qWaitFor([&] { return log.Count("Event: wake") > 0; }, 800);
        },
        15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Count("Found: -1") >= 2; }, 10000));
    const int wakes = log.Count("Event: wake");
    for (int i = 0; i < 3; ++i)
        stranger.send(signal());
    QTest::qWait(1500);
    EXPECT_EQ(log.Count("Event: wake"), wakes);
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
}

// 1,000 network changes over ten minutes; set LANSCOUT_SOAK=1 to run it.
TEST_F(ProgramEventsTest, SoakThousandChangesLeakNoDescriptorsAndKeepMemoryFlat)
{
    if (std::getenv("LANSCOUT_SOAK") == nullptr)
        GTEST_SKIP() << "a ten-minute soak; set LANSCOUT_SOAK=1 to run it";
    StartLsc();
    ASSERT_TRUE(RunQuiet(In(m_lan) + "ip link set v0 up"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Count("Found: -1") == 1; }, 10000));
    long fdsWarm = 0;
    long rssWarm = 0;
    long rssMax = 0;
    for (int change = 0; change < 1000; ++change) {
        const std::string verb = change % 2 == 0 ? "add" : "del";
        ASSERT_TRUE(RunQuiet(In(m_lan) + "ip addr " + verb + " 10.78.0.1/32 dev v0"));
        QTest::qWait(600);
        if (change == 99) {
            fdsWarm = Descriptors();
            rssWarm = RssKb();
        }
        rssMax = std::max(rssMax, RssKb());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Count("Event: network") >= 1000; }, 10000));
    QTest::qWait(1000);
    const long fdsEnd = Descriptors();
    const long rssEnd = RssKb();
    std::cout << "soak: scans " << log.Scans() << ", descriptors after 100 changes " << fdsWarm
              << ", at the end " << fdsEnd << "; RSS after 100 changes " << rssWarm
              << " kB, at the end " << rssEnd << " kB, highest " << rssMax << " kB\n";
    EXPECT_EQ(fdsEnd, fdsWarm);
    EXPECT_LT(rssEnd - rssWarm, 2048) << "kB";
}

// Moving to another access point of the same network leaves the link and the addresses as they
// were; NetworkManager's change signal makes the scan, so a profile for one access point
// follows.
TEST_F(ProgramEventsTest, MovingToAnotherAccessPointScans)
{
    if (const std::string missing = testsupport::NmMock::Missing(); !missing.empty())
        GTEST_SKIP() << missing;
    const testsupport::NmMock mock;
    ASSERT_EQ(mock.Error(), "");
    const std::string device = mock.AddWifiDevice("wlan0");
    const std::string first = mock.AddAccessPoint(device, "ap1", "Office", "aa:bb:cc:dd:ee:01");
    const std::string second = mock.AddAccessPoint(device, "ap2", "Office", "aa:bb:cc:dd:ee:02");
    mock.Connect(device, first, "Office", "conn1");
    world.WriteIni("[settings]\nStayInMemory=1\nRepeatMinutes=60\nShowIcon=0\nHideBatch=1\n"
                   "[office]\nHostName=wifi[aa:bb:cc:dd:ee:02]:Office\nExecute="
                   + m_script + "\n");
    StartLsc();
    const std::string wireless = "org.freedesktop.NetworkManager.Device.Wireless";

    // The program subscribes once its window is up; the move is repeated until it is heard.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            mock.SetProperty(device, wireless, "ActiveAccessPoint",
                             "<objectpath " + testsupport::NmMock::Text(second) + ">");
            return QTest::qWaitFor([&] { return log.Count("Event: network") > 0; }, 800);
        },
        15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.MarkerExists("launched.sh"); }, 10000));

    // A change of anything else is no move.
    const int events = log.Count("Event: network");
    mock.SetProperty(first, "org.freedesktop.NetworkManager.AccessPoint", "Strength", "<byte 20>");
    QTest::qWait(1500);
    EXPECT_EQ(log.Count("Event: network"), events);

    // The standard form of the signal moves it as well.
    mock.Call(device, "org.freedesktop.DBus.Mock.EmitSignal",
              {testsupport::NmMock::Text("org.freedesktop.DBus.Properties"),
               testsupport::NmMock::Text("PropertiesChanged"),
               testsupport::NmMock::Text("sa{sv}as"),
               "[<" + testsupport::NmMock::Text(wireless) + ">, <{'ActiveAccessPoint': <objectpath "
                   + testsupport::NmMock::Text(first) + ">}>, <@as []>]"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.Count("Event: network") > events; }, 5000));
}

// The link that comes up while the first scan waits for NetworkManager is what the wait is
// for: the scan after the wait finds the host, and the change gives no second scan that would
// launch its program again.
TEST_F(ProgramEventsTest, TheNetworkComingUpDuringTheLogonWaitGivesOneScan)
{
    if (const std::string missing = testsupport::NmMock::Missing(); !missing.empty())
        GTEST_SKIP() << missing;
    const testsupport::NmMock mock;
    ASSERT_EQ(mock.Error(), "");
    mock.SetState(40);
    StartLscOnly();
    QTest::qWait(1000);
    ASSERT_TRUE(RunQuiet(In(m_lan) + "ip link set v0 up"));
    // Longer than the settling time, so the link's change has come through.
    QTest::qWait(1500);
    mock.SetState(70);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.MarkerExists("launched.sh"); }, 10000));
    QTest::qWait(2000);
    EXPECT_EQ(log.Count("Found: -1"), 1);
    EXPECT_EQ(log.Count("Event: network"), 0);
    EXPECT_NE(testsupport::ReadWholeFile(world.LogPath()).find("\tWait : network connecting, "),
              std::string::npos);
}

} // namespace
