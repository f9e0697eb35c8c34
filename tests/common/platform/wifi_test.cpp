// The Wi-Fi reading against NetworkManager's interface on a private system bus: what it reads
// for each kind of network, and how soon it gives up on a bus or a service that is missing or
// silent.

#include "common/platform/wifi.h"
#include "tests/support/nm_mock.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::NmMock;
constexpr const char* kApInterface = "org.freedesktop.NetworkManager.AccessPoint";

// Joins the list into one string, so a single comparison covers the count, the order, the names
// and the addresses. Two networks give "[Office aa:bb:cc:dd:ee:01][Lab aa:bb:cc:dd:ee:02]" and an
// empty list gives "".
std::string Describe(const std::vector<platform::WifiConnection>& networks)
{
    std::string out;
    for (const platform::WifiConnection& network : networks)
        out += "[" + network.ssid + " " + network.accessPoint + "]";
    return out;
}

// A device "wlan0" connected to a network named `ssid` through the access point aa:…:01.
std::string ConnectOne(const NmMock& mock, const std::string& ssid)
{
    const std::string device = mock.AddWifiDevice("wlan0");
    // The address goes in with capital letters, and the cases built on this helper expect it back
    // in lower case.
    const std::string ap = mock.AddAccessPoint(device, "ap1", ssid, "AA:BB:CC:DD:EE:01");
    mock.Connect(device, ap, ssid, "conn1");
    return ap;
}

TEST(Wifi, ReadsTheNetworksThatNetworkManagerHasConnected)
{
    if (const std::string missing = NmMock::Missing(); !missing.empty())
        GTEST_SKIP() << missing;
    // 32 bytes is the longest network name that the Wi-Fi standard allows.
    const std::string longName(32, 'L');
    struct Case
    {
        const char* what;
        std::function<void(const NmMock&)> setUp;
        std::vector<platform::WifiConnection> expected;
    };
    const Case cases[] = {
        {"one network",
         [](const NmMock& m) { ConnectOne(m, "Office"); },
         {{"Office", "aa:bb:cc:dd:ee:01"}}},
        {"a UTF-8 name",
         [](const NmMock& m) { ConnectOne(m, "Caf\xc3\xa9 \xe2\x98\x95"); },
         {{"Caf\xc3\xa9 \xe2\x98\x95", "aa:bb:cc:dd:ee:01"}}},
        {"a name of 32 bytes",
         [&](const NmMock& m) { ConnectOne(m, longName); },
         {{longName, "aa:bb:cc:dd:ee:01"}}},
        // The access point of a hidden network has no name; its connection knows it.
        {"a hidden network",
         [](const NmMock& m) {
             const std::string ap = ConnectOne(m, "Hidden");
             // GVariant text for an empty byte array. The "@ay" states the type, which an empty
             // array gives no element to infer from.
             m.SetProperty(ap, kApInterface, "Ssid", "<@ay []>");
         },
         {{"Hidden", "aa:bb:cc:dd:ee:01"}}},
        {"a name that is not UTF-8",
         [](const NmMock& m) {
             const std::string ap = ConnectOne(m, "cafe");
             // The bytes spell "caf" and a lone 0xE9, which is not valid UTF-8. The connection
             // still says "cafe", so the expected "caf\xe9" shows that the access point's own name
             // wins when it has one, and that its bytes come through unconverted.
             m.SetProperty(ap, kApInterface, "Ssid", "<[byte 0x63, 0x61, 0x66, 0xe9]>");
         },
         {{"caf\xe9", "aa:bb:cc:dd:ee:01"}}},
        {"two devices at once",
         [](const NmMock& m) {
             ConnectOne(m, "Office");
             const std::string second = m.AddWifiDevice("wlan1");
             const std::string ap = m.AddAccessPoint(second, "ap2", "Lab", "aa:bb:cc:dd:ee:02");
             m.Connect(second, ap, "Lab", "conn2");
         },
         {{"Office", "aa:bb:cc:dd:ee:01"}, {"Lab", "aa:bb:cc:dd:ee:02"}}},
        // Networks in reach are no connection.
        {"none connected",
         [](const NmMock& m) {
             const std::string device = m.AddWifiDevice("wlan0", 30);
             m.AddAccessPoint(device, "ap1", "Office", "aa:bb:cc:dd:ee:01");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mock for each case, so no device of an earlier case shows up in the reading.
        NmMock mock;
        ASSERT_EQ(mock.Error(), "");
        c.setUp(mock);
        const platform::WifiReading reading = platform::ReadWifiConnections();
        // Holds for the case without a connection too: an empty list is a result, not an error.
        EXPECT_EQ(reading.error, "");
        EXPECT_EQ(Describe(reading.networks), Describe(c.expected));
    }
}

// A unix socket that takes connections and never says a word.
class SilentBus
{
public:
    // Listens but never calls accept(). The kernel completes a connection to a listening unix
    // socket by itself, so a client connects at once and then waits for a reply that does not
    // come.
    explicit SilentBus(const std::string& path) : m_fd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte short of the field, so the zero from the initialiser still ends the path; a
        // longer path is cut.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(m_fd, 8);
    }
    ~SilentBus() { close(m_fd); }

private:
    int m_fd;
};

TEST(Wifi, AMissingOrSilentServiceIsNotFoundWithinTheBound)
{
    if (const std::string missing = NmMock::Missing(); !missing.empty())
        GTEST_SKIP() << missing;
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<NmMock>()> world;
        const char* error; ///< how the reason starts
        bool atOnce;       ///< well before the bound; else at the bound
    };
    const testsupport::TempDir dir;
    const Case cases[] = {
        {"no NetworkManager on the bus", [] { return std::make_unique<NmMock>(false); },
         "NetworkManager is not on the system bus", true},
        {"no bus at all",
         [&] {
             auto mock = std::make_unique<NmMock>(false);
             // Runs after the mock is constructed, so this address replaces whatever the
             // environment held by then. The test creates no socket of that name.
             setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir / "nothing").c_str(), 1);
             return mock;
         },
         "cannot connect to the system bus", true},
        {"a service that takes the call and never answers",
         [] {
             auto mock = std::make_unique<NmMock>();
             mock->Freeze();
             return mock;
         },
         "no answer from NetworkManager: no answer in time", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<NmMock> mock = c.world();
        ASSERT_EQ(mock->Error(), "");
        const Clock::time_point start = Clock::now();
        const platform::WifiReading reading = platform::ReadWifiConnections();
        const auto took = Clock::now() - start;
        EXPECT_TRUE(reading.networks.empty());
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(reading.error.rfind(c.error, 0), 0u) << reading.error;
        // A reading that fails at once has to end under 500 ms. The frozen service has to hold it
        // for 900 to 1500 ms, so a bound of about one second passes, while giving up early or
        // waiting longer fails.
        if (c.atOnce)
            EXPECT_LT(took, std::chrono::milliseconds(500));
        else
            EXPECT_GE(took, std::chrono::milliseconds(900));
        EXPECT_LT(took, std::chrono::milliseconds(1500));
    }
    // A socket that takes the connection and never speaks.
    const SilentBus silent(dir / "silent");
    const testsupport::ScopedEnv address("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir / "silent");
    const Clock::time_point start = Clock::now();
    const platform::WifiReading reading = platform::ReadWifiConnections();
    EXPECT_TRUE(reading.networks.empty());
    EXPECT_NE(reading.error, "");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
}

} // namespace
