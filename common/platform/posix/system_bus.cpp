#include "common/platform/posix/system_bus.h"

#include "common/platform/module.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <utility>

// The program is not linked against the D-Bus library: only the Wi-Fi probe and the wait for
// the network speak to the bus, and a start that needs neither must not map the library and
// the compression and crypto libraries it brings. The first connection loads it.

namespace platform {
namespace {

struct BusFunctions
{
    decltype(&sd_bus_open_system) openSystem = nullptr;
    decltype(&sd_bus_close) close = nullptr;
    decltype(&sd_bus_unref) unref = nullptr;
    decltype(&sd_bus_process) process = nullptr;
    decltype(&sd_bus_wait) wait = nullptr;
    decltype(&sd_bus_call_method_async) callMethodAsync = nullptr;
    decltype(&sd_bus_add_match_async) addMatchAsync = nullptr;
    decltype(&sd_bus_slot_unref) slotUnref = nullptr;
    decltype(&sd_bus_message_ref) messageRef = nullptr;
    decltype(&sd_bus_message_unref) messageUnref = nullptr;
    decltype(&sd_bus_message_get_error) messageGetError = nullptr;
    decltype(&sd_bus_message_enter_container) enterContainer = nullptr;
    decltype(&sd_bus_message_exit_container) exitContainer = nullptr;
    decltype(&sd_bus_message_read_basic) readBasic = nullptr;
    decltype(&sd_bus_message_read_array) readArray = nullptr;
    decltype(&sd_bus_message_skip) skip = nullptr;
    /// Empty when every function above was found.
    std::string error;
};

const BusFunctions& Functions()
{
    static const BusFunctions functions = [] {
        BusFunctions f;
        const Module module = LoadModule(kBusLibraryName);
        if (module.handle == nullptr) {
            f.error = "cannot load " + std::string(kBusLibraryName) + ": " + module.error;
            return f;
        }
        FindFunction(module, "sd_bus_open_system", f.openSystem, f.error);
        FindFunction(module, "sd_bus_close", f.close, f.error);
        FindFunction(module, "sd_bus_unref", f.unref, f.error);
        FindFunction(module, "sd_bus_process", f.process, f.error);
        FindFunction(module, "sd_bus_wait", f.wait, f.error);
        FindFunction(module, "sd_bus_call_method_async", f.callMethodAsync, f.error);
        FindFunction(module, "sd_bus_add_match_async", f.addMatchAsync, f.error);
        FindFunction(module, "sd_bus_slot_unref", f.slotUnref, f.error);
        FindFunction(module, "sd_bus_message_ref", f.messageRef, f.error);
        FindFunction(module, "sd_bus_message_unref", f.messageUnref, f.error);
        FindFunction(module, "sd_bus_message_get_error", f.messageGetError, f.error);
        FindFunction(module, "sd_bus_message_enter_container", f.enterContainer, f.error);
        FindFunction(module, "sd_bus_message_exit_container", f.exitContainer, f.error);
        FindFunction(module, "sd_bus_message_read_basic", f.readBasic, f.error);
        FindFunction(module, "sd_bus_message_read_array", f.readArray, f.error);
        FindFunction(module, "sd_bus_message_skip", f.skip, f.error);
        return f;
    }();
    return functions;
}

struct PendingCall
{
    bool done = false;
    BusReply reply;
};

int TakeReply(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    auto* pending = static_cast<PendingCall*>(userdata);
    const sd_bus_error* error = Functions().messageGetError(message);
    if (error != nullptr) {
        pending->reply.SetError(std::string(error->name ? error->name : "error")
                                + (error->message ? std::string(": ") + error->message : ""));
    } else {
        pending->reply = BusReply(Functions().messageRef(message));
    }
    pending->done = true;
    return 0;
}

int NoteSignal(sd_bus_message*, void* userdata, sd_bus_error*)
{
    *static_cast<bool*>(userdata) = true;
    return 0;
}

/// Where the system bus listens when no address is given, as D-Bus itself has it.
constexpr const char* kStandardSocket = "/run/dbus/system_bus_socket";

bool PathExists(const char* path)
{
    struct stat status
    {
    };
    return stat(path, &status) == 0;
}

std::string ErrnoText(int negativeErrno)
{
    return std::strerror(-negativeErrno);
}

} // namespace

BusReply::BusReply(sd_bus_message* message) : m_message(message)
{
}

BusReply::~BusReply()
{
    if (m_message != nullptr)
        Functions().messageUnref(m_message);
}

BusReply::BusReply(BusReply&& other) noexcept
    : m_message(std::exchange(other.m_message, nullptr)), m_error(std::move(other.m_error))
{
}

BusReply& BusReply::operator=(BusReply&& other) noexcept
{
    std::swap(m_message, other.m_message);
    std::swap(m_error, other.m_error);
    return *this;
}

bool BusReply::Enter(char type, const char* contents)
{
    return Functions().enterContainer(m_message, type, contents) > 0;
}

void BusReply::Exit()
{
    Functions().exitContainer(m_message);
}

bool BusReply::ReadText(char type, std::string& value)
{
    const char* text = nullptr;
    if (Functions().readBasic(m_message, type, &text) <= 0 || text == nullptr)
        return false;
    value = text;
    return true;
}

bool BusReply::ReadUint32(std::uint32_t& value)
{
    return Functions().readBasic(m_message, 'u', &value) > 0;
}

bool BusReply::ReadBool(bool& value)
{
    int flag = 0;
    if (Functions().readBasic(m_message, 'b', &flag) <= 0)
        return false;
    value = flag != 0;
    return true;
}

bool BusReply::ReadBytes(std::string& value)
{
    const void* bytes = nullptr;
    std::size_t size = 0;
    if (Functions().readArray(m_message, 'y', &bytes, &size) < 0)
        return false;
    value.assign(static_cast<const char*>(bytes), bytes == nullptr ? 0 : size);
    return true;
}

void BusReply::Skip(const char* types)
{
    Functions().skip(m_message, types);
}

SystemBus::SystemBus()
{
    // Without an address of its own the library takes the standard socket; where that is not
    // there either, nothing could answer, and the library is not worth loading.
    if (std::getenv("DBUS_SYSTEM_BUS_ADDRESS") == nullptr && !PathExists(kStandardSocket)) {
        m_error = std::string("cannot connect to the system bus: no ") + kStandardSocket;
        return;
    }
    const BusFunctions& f = Functions();
    if (!f.error.empty()) {
        m_error = f.error;
        return;
    }
    // The connection is made here; the greeting runs while the first call waits, so its
    // deadline bounds a bus that takes the connection and never speaks.
    const int result = f.openSystem(&m_bus);
    if (result < 0) {
        m_bus = nullptr;
        m_error = "cannot connect to the system bus: " + ErrnoText(result);
    }
}

SystemBus::~SystemBus()
{
    if (m_bus == nullptr)
        return;
    // Closed without flushing: flushing would wait for a peer that may never read.
    Functions().close(m_bus);
    Functions().unref(m_bus);
}

BusReply SystemBus::Call(const char* destination, const char* path, const char* interface,
                         const char* member, const char* argument, Clock::time_point deadline)
{
    PendingCall pending;
    if (m_bus == nullptr) {
        pending.reply.SetError(m_error);
        return std::move(pending.reply);
    }
    const BusFunctions& f = Functions();
    sd_bus_slot* slot = nullptr;
    const int sent = argument != nullptr
                         ? f.callMethodAsync(m_bus, &slot, destination, path, interface, member,
                                             TakeReply, &pending, "s", argument)
                         : f.callMethodAsync(m_bus, &slot, destination, path, interface, member,
                                             TakeReply, &pending, nullptr);
    if (sent < 0) {
        pending.reply.SetError("cannot send to the system bus: " + ErrnoText(sent));
        return std::move(pending.reply);
    }
    if (!Drive(pending.done, deadline) && !pending.done)
        pending.reply.SetError(m_error.empty() ? "no answer in time" : m_error);
    // Dropping the slot forgets the call, so a late reply never reaches this ended frame.
    f.slotUnref(slot);
    return std::move(pending.reply);
}

bool SystemBus::Subscribe(const char* match)
{
    return m_bus != nullptr
           && Functions().addMatchAsync(m_bus, nullptr, match, NoteSignal, nullptr, &m_signalled)
                  >= 0;
}

bool SystemBus::AwaitSignal(Clock::time_point deadline)
{
    if (m_bus == nullptr)
        return false;
    const bool signalled = Drive(m_signalled, deadline);
    m_signalled = false;
    return signalled;
}

bool SystemBus::Drive(const bool& done, Clock::time_point deadline)
{
    const BusFunctions& f = Functions();
    while (!done) {
        // Checked before every step, so a flood of messages cannot hold the caller either.
        const auto left =
            std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        const int processed = f.process(m_bus, nullptr);
        if (processed < 0) {
            m_error = "the system bus connection ended: " + ErrnoText(processed);
            return false;
        }
        if (processed == 0 && f.wait(m_bus, static_cast<std::uint64_t>(left)) < 0) {
            m_error = "the system bus connection ended";
            return false;
        }
    }
    return true;
}

} // namespace platform
