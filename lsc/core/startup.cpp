#include "lsc/core/startup.h"

#include "common/net/echo.h"
#include "common/net/resolve.h"
#include "lsc/core/maker_host.h"
#include "lsc/core/network_wait.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lsc {
namespace {

// How long the end of the process waits for an echo that is still out: enough for one that
// is being sent (its address read from the hosts file or a cache), never the wait for a
// name server. The echo itself waits for no answer.
constexpr std::chrono::milliseconds kEchoEndWait{5};

// The echoes that were started and not yet joined. It is never destroyed, so an echo that is
// still out when the process ends never touches a destroyed object.
struct PendingEchoes
{
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::thread> threads;
    int running = 0;
};

PendingEchoes& Pending()
{
    static auto* const pending = new PendingEchoes;
    return *pending;
}

// Joins the echoes when they end within the wait, and otherwise leaves them: an echo still
// out is waiting for a name server, and the end of the scan must not wait with it. The
// process's end then stops it, and the pending list it touches is never destroyed.
void AwaitPendingEchoes()
{
    PendingEchoes& pending = Pending();
    std::unique_lock lock(pending.mutex);
    const bool allEnded =
        pending.ended.wait_for(lock, kEchoEndWait, [&pending] { return pending.running == 0; });
    std::vector<std::thread> threads = std::move(pending.threads);
    pending.threads.clear();
    lock.unlock();
    for (std::thread& thread : threads) {
        if (allEnded)
            thread.join();
        else
            thread.detach();
    }
}

// Nothing uses the echo's answer, so it runs on a thread of its own: a slow name server must
// not hold up the scan or the window. Nor does it wait for an answer: the request is sent and
// the call returns, so a host that never answers does not keep a finished scan from ending.
// The thread owns its copy of the name and touches nothing else of ours but the pending list.
// Every normal end of the process (a return from main, or exit) waits a little for it first.
// A host under a reserved domain (the default until the project has a site) cannot answer, so
// it is not looked up at all: the query would only tell the name server that we started.
void StartStartupEcho(const std::string& echoHost)
{
    if (IsReservedHostName(echoHost))
        return;
    PendingEchoes& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(AwaitPendingEchoes); });
    ++pending.running;
    pending.threads.emplace_back([host = HostWithoutPort(echoHost)] {
        // The look-up takes the resolver's own time, on this thread alone.
        if (const std::optional<net::IpAddress> target = net::ResolveEchoTarget(host))
            net::EchoAddress(*target, std::chrono::milliseconds{0});
        PendingEchoes& mine = Pending();
        const std::lock_guard ending(mine.mutex);
        --mine.running;
        mine.ended.notify_all();
    });
}

// The steps after the settings have been read.
void ListSectionsAndEcho(Store& store, const std::string& echoHost)
{
    store.ListSections();
    StartStartupEcho(echoHost);
}

} // namespace

void LoadStartupState(Store& store, const std::string& echoHost)
{
    store.LoadSettings();
    ListSectionsAndEcho(store, echoHost);
}

StartupResult RunStartup(Store& store, const Switches& switches, const ScanHooks& hooks,
                         const std::string& echoHost)
{
    StartupResult result;
    if (!switches.execute) {
        ListSectionsAndEcho(store, echoHost);
        return result;
    }
    // The scan lists the sections itself, so the file's section list is read once.
    StartStartupEcho(echoHost);
    try {
        WaitForNetwork(store.Record().WaitForNetworkSeconds, hooks.debugMode);
        RunScan(store, hooks);
    } catch (const std::exception& error) {
        result.scanError = error.what();
    }
    result.next = DecideAfterFirstScan(!result.scanError.empty(), store.Record().StayInMemory);
    return result;
}

StartupNext DecideAfterFirstScan(bool failed, bool stayInMemory)
{
    if (failed)
        return StartupNext::ShowWindow;
    return stayInMemory ? StartupNext::StayResident : StartupNext::Exit;
}

} // namespace lsc
