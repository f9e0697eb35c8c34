#include "lsc/core/network_wait.h"

#include "lsc/core/debug_log.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace lsc {
namespace {

using platform::NetworkState;
using Clock = std::chrono::steady_clock;

// How often a wait looks whether it was asked to stop.
constexpr std::chrono::milliseconds kStopPoll{200};

bool Connected(NetworkState state)
{
    return state == NetworkState::ConnectedLocal || state == NetworkState::ConnectedSite
           || state == NetworkState::ConnectedGlobal;
}

const char* StateWord(NetworkState state)
{
    switch (state) {
    case NetworkState::Asleep:
        return "asleep";
    case NetworkState::Disconnected:
        return "disconnected";
    case NetworkState::Disconnecting:
        return "disconnecting";
    case NetworkState::Connecting:
        return "connecting";
    case NetworkState::ConnectedLocal:
    case NetworkState::ConnectedSite:
    case NetworkState::ConnectedGlobal:
        return "connected";
    case NetworkState::Unknown:
        break;
    }
    return "in an unknown state";
}

std::string Seconds(std::chrono::milliseconds took)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f s", static_cast<double>(took.count()) / 1000.0);
    return text.data();
}

} // namespace

bool NetworkComingUp(const platform::NetworkStartup& startup)
{
    if (Connected(startup.state) || startup.state == NetworkState::Asleep)
        return false;
    return startup.state == NetworkState::Connecting || startup.startingUp;
}

std::string WaitReason(const std::optional<platform::NetworkStartup>& startup,
                       const std::string& error)
{
    if (!startup)
        return error;
    if (NetworkComingUp(*startup) && startup->state != NetworkState::Connecting)
        return "NetworkManager starting up";
    return std::string("network ") + StateWord(startup->state);
}

NetworkWait WaitForNetwork(int seconds, bool debugMode, const std::function<bool()>& stopRequested)
{
    NetworkWait wait;
    if (seconds <= 0) {
        wait.reason = "WaitForNetworkSeconds=0";
    } else {
        const Clock::time_point start = Clock::now();
        const Clock::time_point bound = start + std::chrono::seconds(seconds);
        platform::NetworkStartupWatch watch(kNetworkAnswerTime);
        wait.reason = WaitReason(watch.Current(), watch.Error());
        wait.waited = watch.Current() && NetworkComingUp(*watch.Current());
        while (wait.waited && wait.end.empty()) {
            const Clock::time_point until =
                stopRequested ? std::min(bound, Clock::now() + kStopPoll) : bound;
            if (watch.AwaitChange(until)) {
                if (!NetworkComingUp(*watch.Current()))
                    wait.end = StateWord(watch.Current()->state);
            } else if (!watch.Current()) {
                wait.end = "NetworkManager gone";
            } else if (Clock::now() >= bound) {
                wait.end = "the bound";
            } else if (stopRequested && stopRequested()) {
                wait.end = "stopped";
            }
        }
        if (wait.waited)
            wait.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
    // Only a wait is told: a scan that did not wait reads in the log as it always did, and
    // /explain says why it would not.
    if (debugMode && wait.waited)
        AppendToDebugLog(kLogWait + WaitLogText(wait));
    return wait;
}

std::string WaitLogText(const NetworkWait& wait)
{
    if (!wait.waited)
        return "none (" + wait.reason + ")";
    return wait.reason + ", " + Seconds(wait.took) + " (" + wait.end + ")";
}

std::string DescribeLogonWait(int seconds)
{
    if (seconds <= 0)
        return "A log-on scan would not wait for the network: WaitForNetworkSeconds=0.";
    const platform::NetworkStartupWatch watch(kNetworkAnswerTime);
    const std::string reason = WaitReason(watch.Current(), watch.Error());
    if (watch.Current() && NetworkComingUp(*watch.Current()))
        return "A log-on scan would wait up to " + std::to_string(seconds)
               + " s for the network now: " + reason + ".";
    return "A log-on scan would not wait for the network now: " + reason + ".";
}

} // namespace lsc
