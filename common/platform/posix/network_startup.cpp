/*
 * Asks NetworkManager over the system bus for its state and whether it is still starting up, and
 * waits for news of either. The constructor subscribes to the signals and takes a first reading;
 * AwaitChange then waits for a signal and takes the whole reading again, since what the signal
 * carries is not looked at. Both go through ReadStartup, which yields a value or fills in m_error.
 */
#include "common/platform/network_startup.h"

#include "common/platform/posix/system_bus.h"

#include <cstdint>

namespace platform {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kPath = "/org/freedesktop/NetworkManager";

// NetworkManager's change signals on its own object: StateChanged, and PropertiesChanged in
// its old and in the standard form. Only the holder of its name is heard.
constexpr const char* kManagerSignals =
    "type='signal',sender='org.freedesktop.NetworkManager',path='/org/freedesktop/NetworkManager'";
// The bus's word that the name changed hands, so a manager that ends is not waited for.
constexpr const char* kOwnerChanges =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.freedesktop.NetworkManager'";

NetworkState StateOf(std::uint32_t value)
{
    switch (value) {
    case 10:
        return NetworkState::Asleep;
    case 20:
        return NetworkState::Disconnected;
    case 30:
        return NetworkState::Disconnecting;
    case 40:
        return NetworkState::Connecting;
    case 50:
        return NetworkState::ConnectedLocal;
    case 60:
        return NetworkState::ConnectedSite;
    case 70:
        return NetworkState::ConnectedGlobal;
    default:
        return NetworkState::Unknown;
    }
}

std::optional<NetworkStartup> ReadStartup(SystemBus& bus, SystemBus::Clock::time_point deadline,
                                          std::string& error)
{
    BusReply reply =
        bus.Call(kService, kPath, "org.freedesktop.DBus.Properties", "GetAll", kService, deadline);
    // The start of the error's text tells a service that is absent from one that fails to answer.
    // A reason that begins with "cannot " is passed on as it is.
    if (reply.Message() == nullptr) {
        const std::string& reason = reply.Error();
        error = reason.starts_with("org.freedesktop.DBus.Error.ServiceUnknown")
                        || reason.starts_with("org.freedesktop.DBus.Error.NameHasNoOwner")
                    ? "NetworkManager is not on the system bus"
                : reason.starts_with("cannot ") ? reason
                                                : "no answer from NetworkManager: " + reason;
        return std::nullopt;
    }
    NetworkStartup startup;
    if (!reply.Enter('a', "{sv}")) {
        error = "NetworkManager's answer could not be read";
        return std::nullopt;
    }
    while (reply.Enter('e', "sv")) {
        std::string name;
        reply.ReadText('s', name);
        std::uint32_t state = 0;
        // The variant is entered only when name and type both match; a State of another type goes
        // to Skip, like an unknown property. The entry is thus read to its end either way, and the
        // Exit below leaves the loop at the next one.
        if (name == "State" && reply.Enter('v', "u")) {
            reply.ReadUint32(state);
            startup.state = StateOf(state);
            reply.Exit();
        } else if (name == "Startup" && reply.Enter('v', "b")) {
            reply.ReadBool(startup.startingUp);
            reply.Exit();
        } else {
            reply.Skip("v");
        }
        reply.Exit();
    }
    reply.Exit();
    return startup;
}

} // namespace

struct NetworkStartupWatch::Connection
{
    SystemBus bus;
};

NetworkStartupWatch::NetworkStartupWatch(std::chrono::milliseconds answerTime)
    : m_connection(std::make_unique<Connection>()), m_answerTime(answerTime)
{
    SystemBus& bus = m_connection->bus;
    // Subscribed before the first read, so no change between the two is missed.
    bus.Subscribe(kManagerSignals);
    bus.Subscribe(kOwnerChanges);
    m_current = ReadStartup(bus, Clock::now() + answerTime, m_error);
}

NetworkStartupWatch::~NetworkStartupWatch() = default;

// True means that a signal came and the new reading succeeded, not that a value differs. A wait
// that fails keeps the old reading; a reading that fails empties m_current, and later calls then
// return false at once.
bool NetworkStartupWatch::AwaitChange(Clock::time_point deadline)
{
    if (!m_current || !m_connection->bus.AwaitSignal(deadline))
        return false;
    // The reading has its own time to answer, so this call may return after `deadline`.
    m_current = ReadStartup(m_connection->bus, Clock::now() + m_answerTime, m_error);
    return m_current.has_value();
}

} // namespace platform
