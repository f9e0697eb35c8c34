#pragma once

#include "tests/support/temp_world.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

/// A private system bus, a dbus-daemon of the test's own with nothing to start by itself, and
/// on it, unless told otherwise, NetworkManager's interface as python-dbusmock's template
/// serves it. DBUS_SYSTEM_BUS_ADDRESS points at the bus for the object's lifetime, so the
/// program and its children speak to it instead of the system's bus. The mock is driven and
/// read with gdbus, an independent client.
class NmMock
{
public:
    /// What this machine lacks to run the mock (dbus-daemon, Debian's python3 with dbusmock,
    /// gdbus), as a reason to skip; empty when nothing is missing.
    static std::string Missing();

    explicit NmMock(bool withNetworkManager = true);
    ~NmMock();
    NmMock(const NmMock&) = delete;
    NmMock& operator=(const NmMock&) = delete;

    /// Empty when the bus (and the mock) came up; else what went wrong.
    const std::string& Error() const { return m_error; }
    const std::string& Address() const { return m_address; }

    /// Calls `method` (interface and name) at `path` of NetworkManager with arguments in
    /// GVariant's text form; the reply as gdbus prints it, and a test failure when it fails.
    std::string Call(const std::string& path, const std::string& method,
                     const std::vector<std::string>& args) const;

    /// A Wi-Fi device ("wlan0") in `state` (100 activated, 30 disconnected); its path.
    std::string AddWifiDevice(const std::string& name, int state = 30) const;
    /// An access point of `device` named `ssid` (UTF-8) with the hardware address `bssid`.
    std::string AddAccessPoint(const std::string& device, const std::string& name,
                               const std::string& ssid, const std::string& bssid) const;
    /// Connects `device` through `accessPoint` (whose name is `ssid`), as NetworkManager
    /// shows a connection: a connection profile and an active connection, both called `name`,
    /// and the device's active access point.
    void Connect(const std::string& device, const std::string& accessPoint, const std::string& ssid,
                 const std::string& name) const;
    /// Sets a property to a value in GVariant's text form and sends its change signal.
    void SetProperty(const std::string& path, const std::string& interface, const std::string& name,
                     const std::string& value) const;
    /// Sets NetworkManager's overall state (40 connecting, 70 connected) and sends its
    /// StateChanged signal.
    void SetState(int state) const;

    /// Stops the mock's process: the bus still takes calls for it, and nobody answers them.
    void Freeze();

    /// A text as a GVariant string, quoted and escaped.
    static std::string Text(const std::string& text);

private:
    TempDir m_dir;
    std::string m_address;
    std::string m_error;
    pid_t m_daemon = -1;
    pid_t m_mock = -1;
    bool m_frozen = false;
    ScopedEnv m_env;
};

} // namespace testsupport
