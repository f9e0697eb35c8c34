#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <systemd/sd-bus.h>

namespace platform {

/// The versioned name of the D-Bus library (sd-bus), the one its runtime package installs.
inline constexpr const char* kBusLibraryName = "libsystemd.so.0";

/// An answer from the bus: a reply to read, or why there is none.
class BusReply
{
public:
    BusReply() = default;
    explicit BusReply(sd_bus_message* message);
    ~BusReply();
    BusReply(BusReply&& other) noexcept;
    BusReply& operator=(BusReply&& other) noexcept;

    /// Null when there was no reply, or an error reply; then `Error` says why.
    sd_bus_message* Message() const { return m_message; }
    const std::string& Error() const { return m_error; }
    void SetError(std::string error) { m_error = std::move(error); }

    /// The reading steps over its contents, each false when the next value is not of that
    /// type (or there is none left), and then nothing is read.
    bool Enter(char type, const char* contents);
    void Exit();
    bool ReadText(char type, std::string& value); ///< a string 's' or an object path 'o'
    bool ReadUint32(std::uint32_t& value);
    bool ReadBool(bool& value);
    bool ReadBytes(std::string& value); ///< an array of bytes 'ay'
    void Skip(const char* types);

private:
    sd_bus_message* m_message = nullptr;
    std::string m_error;
};

/// A private connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket)
/// whose every wait ends at a deadline, so a bus or a service that never answers holds no
/// caller longer than it allows. The D-Bus library is loaded by the first connection and never
/// unloaded. One thread at a time uses a connection.
class SystemBus
{
public:
    using Clock = std::chrono::steady_clock;

    SystemBus();
    ~SystemBus();
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    /// Empty when the connection stands (its greeting may still be under way); else why not.
    const std::string& Error() const { return m_error; }

    /// Calls `member` of `interface` at `path` of `destination`, with one string argument
    /// unless it is null, and waits for the reply until `deadline`.
    BusReply Call(const char* destination, const char* path, const char* interface,
                  const char* member, const char* argument, Clock::time_point deadline);

    /// Asks the bus for the signals that `match` describes, without waiting for its word.
    bool Subscribe(const char* match);
    /// Waits for a signal of a subscription until `deadline`; false at the deadline or when
    /// the connection ended.
    bool AwaitSignal(Clock::time_point deadline);

private:
    /// Runs the connection until `done` is set, the deadline passes or the connection ends.
    bool Drive(const bool& done, Clock::time_point deadline);

    sd_bus* m_bus = nullptr;
    std::string m_error;
    bool m_signalled = false;
};

} // namespace platform
