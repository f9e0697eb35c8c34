#include "common/platform/wifi.h"

#include "common/platform/posix/system_bus.h"

#include <cctype>
#include <cstdint>
#include <map>

// NetworkManager is asked for all its objects at once, in one round trip: the Wi-Fi devices
// with their state and active access point, and the access points with their names. Only a
// hidden network, whose access point has no name, takes a second call for the name that the
// connection's own settings hold.

namespace platform {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr const char* kWirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr const char* kAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
constexpr const char* kActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr std::uint32_t kWifiDeviceType = 2;
constexpr std::uint32_t kDeviceActivated = 100;

/// What one object of NetworkManager's tree says, as far as the reading needs it.
struct NmObject
{
    std::uint32_t deviceType = 0;
    std::uint32_t deviceState = 0;
    std::string activeConnection;  ///< of a device
    std::string activeAccessPoint; ///< of a Wi-Fi device
    bool isAccessPoint = false;
    std::string ssid;
    std::string hardwareAddress;
    std::string connection; ///< the settings of an active connection
};

// Reads the variant that comes next into `read`, or steps over it when its type differs.
template <typename Read> void ReadVariant(BusReply& reply, const char* type, Read read)
{
    if (reply.Enter('v', type)) {
        read();
        reply.Exit();
    } else {
        reply.Skip("v");
    }
}

// One interface's properties, "a{sv}", into `object`.
void ReadProperties(BusReply& reply, const std::string& interface, NmObject& object)
{
    if (!reply.Enter('a', "{sv}"))
        return;
    while (reply.Enter('e', "sv")) {
        std::string name;
        reply.ReadText('s', name);
        if (interface == kDeviceInterface && name == "DeviceType")
            ReadVariant(reply, "u", [&] { reply.ReadUint32(object.deviceType); });
        else if (interface == kDeviceInterface && name == "State")
            ReadVariant(reply, "u", [&] { reply.ReadUint32(object.deviceState); });
        else if (interface == kDeviceInterface && name == "ActiveConnection")
            ReadVariant(reply, "o", [&] { reply.ReadText('o', object.activeConnection); });
        else if (interface == kWirelessInterface && name == "ActiveAccessPoint")
            ReadVariant(reply, "o", [&] { reply.ReadText('o', object.activeAccessPoint); });
        else if (interface == kAccessPointInterface && name == "Ssid")
            ReadVariant(reply, "ay", [&] { reply.ReadBytes(object.ssid); });
        else if (interface == kAccessPointInterface && name == "HwAddress")
            ReadVariant(reply, "s", [&] { reply.ReadText('s', object.hardwareAddress); });
        else if (interface == kActiveInterface && name == "Connection")
            ReadVariant(reply, "o", [&] { reply.ReadText('o', object.connection); });
        else
            reply.Skip("v");
        reply.Exit();
    }
    reply.Exit();
}

// The reply of GetManagedObjects, "a{oa{sa{sv}}}", by object path.
std::map<std::string, NmObject> ReadObjects(BusReply& reply)
{
    std::map<std::string, NmObject> objects;
    if (!reply.Enter('a', "{oa{sa{sv}}}"))
        return objects;
    while (reply.Enter('e', "oa{sa{sv}}")) {
        std::string path;
        reply.ReadText('o', path);
        NmObject& object = objects[path];
        if (reply.Enter('a', "{sa{sv}}")) {
            while (reply.Enter('e', "sa{sv}")) {
                std::string interface;
                reply.ReadText('s', interface);
                if (interface == kAccessPointInterface)
                    object.isAccessPoint = true;
                ReadProperties(reply, interface, object);
                reply.Exit();
            }
            reply.Exit();
        }
        reply.Exit();
    }
    reply.Exit();
    return objects;
}

// The "802-11-wireless" name in a connection's settings, "a{sa{sv}}".
std::string SettingsSsid(BusReply& reply)
{
    std::string ssid;
    if (!reply.Enter('a', "{sa{sv}}"))
        return ssid;
    while (reply.Enter('e', "sa{sv}")) {
        std::string setting;
        reply.ReadText('s', setting);
        if (setting == "802-11-wireless" && reply.Enter('a', "{sv}")) {
            while (reply.Enter('e', "sv")) {
                std::string name;
                reply.ReadText('s', name);
                if (name == "ssid")
                    ReadVariant(reply, "ay", [&] { reply.ReadBytes(ssid); });
                else
                    reply.Skip("v");
                reply.Exit();
            }
            reply.Exit();
        } else {
            reply.Skip("a{sv}");
        }
        reply.Exit();
    }
    reply.Exit();
    return ssid;
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Reason(const std::string& error)
{
    // The bus itself answers for a name that nobody holds.
    if (error.starts_with("org.freedesktop.DBus.Error.ServiceUnknown")
        || error.starts_with("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return "NetworkManager is not on the system bus";
    // No library or no bus: there was nobody to ask.
    if (error.starts_with("cannot "))
        return error;
    return "no answer from NetworkManager: " + error;
}

} // namespace

WifiReading ReadWifiConnections(std::chrono::milliseconds answerTime)
{
    const SystemBus::Clock::time_point deadline = SystemBus::Clock::now() + answerTime;
    WifiReading reading;
    SystemBus bus;
    BusReply reply = bus.Call(kService, "/org/freedesktop", "org.freedesktop.DBus.ObjectManager",
                              "GetManagedObjects", nullptr, deadline);
    if (reply.Message() == nullptr) {
        reading.error = Reason(reply.Error());
        return reading;
    }
    const std::map<std::string, NmObject> objects = ReadObjects(reply);
    for (const auto& [path, device] : objects) {
        if (device.deviceType != kWifiDeviceType || device.deviceState != kDeviceActivated)
            continue;
        const auto accessPoint = objects.find(device.activeAccessPoint);
        if (accessPoint == objects.end() || !accessPoint->second.isAccessPoint)
            continue;
        WifiConnection network{accessPoint->second.ssid,
                               LowerCase(accessPoint->second.hardwareAddress)};
        // A hidden network sends no name; the connection that joined it knows the name.
        const auto active = objects.find(device.activeConnection);
        if (network.ssid.empty() && active != objects.end() && !active->second.connection.empty()) {
            BusReply settings = bus.Call(kService, active->second.connection.c_str(),
                                         "org.freedesktop.NetworkManager.Settings.Connection",
                                         "GetSettings", nullptr, deadline);
            if (settings.Message() != nullptr)
                network.ssid = SettingsSsid(settings);
        }
        reading.networks.push_back(std::move(network));
    }
    return reading;
}

} // namespace platform
