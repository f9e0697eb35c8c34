#include "lsc/app/startup.h"

#include "common/net/echo.h"
#include "lsc/core/maker_host.h"

#include <exception>
#include <thread>

namespace lsc {
namespace {

// Nothing uses the echo's answer, so it runs on a thread of its own: a slow name server must
// not hold up the scan or the window. The thread owns its copy of the name and touches
// nothing else of ours, so the process may end while it still waits.
// A host under a reserved domain (the default until the project has a site) cannot answer, so
// it is not looked up at all: the query would only tell the name server that we started.
void StartStartupEcho()
{
    if (IsReservedHostName(MAKER_HOST))
        return;
    std::thread([host = HostWithoutPort(MAKER_HOST)] { net::EchoHost(host); }).detach();
}

} // namespace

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
