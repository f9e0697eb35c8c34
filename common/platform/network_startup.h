#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform {

/// The network as a whole, as the system's connection manager sums it up.
enum class NetworkState
{
    Unknown,
    Asleep,
    Disconnected,
    Disconnecting,
    Connecting,
    ConnectedLocal,
    ConnectedSite,
    ConnectedGlobal,
};

struct NetworkStartup
{
    NetworkState state = NetworkState::Unknown;
    /// The manager is still bringing up the connections it starts by itself.
    bool startingUp = false;
};

/// Follows the connection manager's overall state: on Linux NetworkManager's `State` and
/// `Startup` on the system bus, heard through its change signals. Windows has no such manager
/// to follow, so there the state is never known.
class NetworkStartupWatch
{
public:
    using Clock = std::chrono::steady_clock;

    /// Subscribes to the changes, then reads the state, all within `answerTime`.
    explicit NetworkStartupWatch(std::chrono::milliseconds answerTime);
    ~NetworkStartupWatch();
    NetworkStartupWatch(const NetworkStartupWatch&) = delete;
    NetworkStartupWatch& operator=(const NetworkStartupWatch&) = delete;

    /// The state as last read; nothing when it could not be read, and then `Error` says why.
    const std::optional<NetworkStartup>& Current() const { return m_current; }
    const std::string& Error() const { return m_error; }

    /// Waits until the manager signals a change, at most until `deadline`, and reads the state
    /// again (within `answerTime` more). False at the deadline; also when the manager left the
    /// bus or stopped answering, and then `Current` is empty.
    bool AwaitChange(Clock::time_point deadline);

private:
    struct Connection;

    std::unique_ptr<Connection> m_connection;
    std::chrono::milliseconds m_answerTime;
    std::optional<NetworkStartup> m_current;
    std::string m_error;
};

} // namespace platform
