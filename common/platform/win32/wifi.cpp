#include "common/platform/wifi.h"

#include "common/platform/module.h"

#include <cstdio>
#include <windows.h>
#include <wlanapi.h>

// The WLAN service is asked through wlanapi.dll, loaded from the system's folder at the first
// reading: a program that probes no Wi-Fi never maps it, and a system without the service
// (a server without its feature, or Wine) has no Wi-Fi connection to tell.

namespace platform {
namespace {

struct WlanFunctions
{
    decltype(&WlanOpenHandle) openHandle = nullptr;
    decltype(&WlanCloseHandle) closeHandle = nullptr;
    decltype(&WlanEnumInterfaces) enumInterfaces = nullptr;
    decltype(&WlanQueryInterface) queryInterface = nullptr;
    decltype(&WlanFreeMemory) freeMemory = nullptr;
    /// Empty when every function above was found.
    std::string error;
};

template <typename Function>
void Find(const Module& module, const char* name, Function& function, std::string& error)
{
    std::string reason;
    function = reinterpret_cast<Function>(FindSymbol(module, name, reason));
    if (function == nullptr && error.empty())
        error = reason;
}

std::string SystemFolder()
{
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

const WlanFunctions& Functions()
{
    static const WlanFunctions functions = [] {
        WlanFunctions f;
        const Module module = LoadModule(SystemFolder() + "\\wlanapi.dll");
        if (module.handle == nullptr) {
            f.error = "the WLAN service is not installed: " + module.error;
            return f;
        }
        Find(module, "WlanOpenHandle", f.openHandle, f.error);
        Find(module, "WlanCloseHandle", f.closeHandle, f.error);
        Find(module, "WlanEnumInterfaces", f.enumInterfaces, f.error);
        Find(module, "WlanQueryInterface", f.queryInterface, f.error);
        Find(module, "WlanFreeMemory", f.freeMemory, f.error);
        return f;
    }();
    return functions;
}

std::string AddressText(const DOT11_MAC_ADDRESS& address)
{
    char text[18] = {};
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", address[0], address[1],
                  address[2], address[3], address[4], address[5]);
    return text;
}

} // namespace

// The service answers from the computer itself, so the calls have no time limit of their own.
WifiReading ReadWifiConnections(std::chrono::milliseconds)
{
    WifiReading reading;
    const WlanFunctions& f = Functions();
    if (!f.error.empty()) {
        reading.error = f.error;
        return reading;
    }
    DWORD version = 0;
    HANDLE client = nullptr;
    if (f.openHandle(2, nullptr, &version, &client) != ERROR_SUCCESS) {
        reading.error = "the WLAN service does not answer";
        return reading;
    }
    WLAN_INTERFACE_INFO_LIST* interfaces = nullptr;
    if (f.enumInterfaces(client, nullptr, &interfaces) == ERROR_SUCCESS && interfaces != nullptr) {
        for (DWORD i = 0; i < interfaces->dwNumberOfItems; ++i) {
            const WLAN_INTERFACE_INFO& info = interfaces->InterfaceInfo[i];
            if (info.isState != wlan_interface_state_connected)
                continue;
            DWORD size = 0;
            void* data = nullptr;
            if (f.queryInterface(client, &info.InterfaceGuid, wlan_intf_opcode_current_connection,
                                 nullptr, &size, &data, nullptr)
                    != ERROR_SUCCESS
                || data == nullptr)
                continue;
            const auto* connection = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
            const WLAN_ASSOCIATION_ATTRIBUTES& association = connection->wlanAssociationAttributes;
            const DOT11_SSID& ssid = association.dot11Ssid;
            const ULONG length = ssid.uSSIDLength <= DOT11_SSID_MAX_LENGTH ? ssid.uSSIDLength : 0;
            reading.networks.push_back(
                {std::string(reinterpret_cast<const char*>(ssid.ucSSID), length),
                 AddressText(association.dot11Bssid)});
            f.freeMemory(data);
        }
        f.freeMemory(interfaces);
    }
    f.closeHandle(client, nullptr);
    return reading;
}

} // namespace platform
