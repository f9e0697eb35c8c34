#include "lsc/app/startup.h"

#include "common/net/echo.h"

#include <exception>
#include <thread>

namespace lsc {
namespace {

// Nothing uses the echo's answer, so it runs on a thread of its own: a slow name server must
// not hold up the scan or the window. The thread owns its copy of the name and touches
// nothing else of ours, so the process may end while it still waits.
void StartStartupEcho()
{
    std::thread([host = EchoHostName(MAKER_HOST)] { net::EchoHost(host); }).detach();
}

} // namespace

std::string EchoHostName(const std::string& host)
{
    // One colon separates a port; more than one can only be an IPv6 address, left whole.
    const std::size_t colon = host.find(':');
    if (colon != std::string::npos && host.find(':', colon + 1) == std::string::npos)
        return host.substr(0, colon);
    return host;
}

void LoadStartupState(Store& store)
{
    store.LoadSettings();
    store.ListSections();
    StartStartupEcho();
}

StartupResult RunStartup(Store& store, const Switches& switches, const ScanHooks& hooks)
{
    LoadStartupState(store);

    StartupResult result;
    if (!switches.execute)
        return result;
    try {
        RunScan(store, hooks);
    } catch (const std::exception& error) {
        // As in the window, an error of the first scan skips the rest of the start-up: no
        // timer and no exit; the caller shows it.
        result.scanError = error.what();
        return result;
    }
    result.next = store.Record().StayInMemory ? StartupNext::StayResident : StartupNext::Exit;
    return result;
}

} // namespace lsc
