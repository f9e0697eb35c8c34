#pragma once

#include "common/platform/network_startup.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace lsc {

/// The default of `WaitForNetworkSeconds`.
inline constexpr int kDefaultWaitForNetworkSeconds = 30;
/// The connection manager must answer within this time, or nothing waits for it.
inline constexpr std::chrono::milliseconds kNetworkAnswerTime{1000};

/// Whether the network is still coming up, and so worth waiting for: NetworkManager connects,
/// or is starting up and not yet connected. Connected or asleep, it is not.
bool NetworkComingUp(const platform::NetworkStartup& startup);

/// Why a log-on scan would wait, or not, for a state read (or not read, with `error`).
std::string WaitReason(const std::optional<platform::NetworkStartup>& startup,
                       const std::string& error);

/// What the wait before a log-on scan did.
struct NetworkWait
{
    bool waited = false;
    /// Why it waited, or why not ("network connecting", "network connected", ...).
    std::string reason;
    std::chrono::milliseconds took{0};
    /// What ended the wait: "connected", "disconnected", "the bound", ... ; empty without one.
    std::string end;
};

/// Before the first scan of `lsc /execute`: waits, at most `seconds`, while NetworkManager
/// still brings the network up, and returns at once when it is not doing so, not there, or
/// does not answer within kNetworkAnswerTime; 0 seconds or fewer turn the wait off and ask
/// nothing. In debug mode the log tells how long a wait took and why ("Wait : network
/// connecting, 3.2 s (connected)"). `stopRequested`, polled a few times a second, ends the wait
/// early.
NetworkWait WaitForNetwork(int seconds, bool debugMode,
                           const std::function<bool()>& stopRequested = {});

/// The wait's line of the debug log, after its label.
std::string WaitLogText(const NetworkWait& wait);

/// For /explain: whether a log-on scan would wait now, and why, in one sentence.
std::string DescribeLogonWait(int seconds);

} // namespace lsc
