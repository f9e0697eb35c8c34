#include "common/net/smb_share.h"

#include "common/net/posix/share_credentials.h"
#include "common/net/posix/socket_address.h"
#include "common/net/resolve.h"
#include "common/platform/module.h"
#include "common/platform/posix/unique_fd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libsmbclient.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>

// The program is not linked against libsmbclient: its start-up would map the library and the
// hundred libraries it needs (about 40 ms and 10 MB at every start), also for the many users
// who never probe a share. The first share probe loads it instead.

namespace net {
namespace {

/// The versioned name, the one the runtime package installs.
constexpr const char* kSmbLibraryName = "libsmbclient.so.0";

struct SmbFunctions
{
    decltype(&smbc_new_context) newContext = nullptr;
    decltype(&smbc_free_context) freeContext = nullptr;
    decltype(&smbc_init_context) initContext = nullptr;
    decltype(&smbc_setDebug) setDebug = nullptr;
    decltype(&smbc_setTimeout) setTimeout = nullptr;
    decltype(&smbc_setOptionUserData) setUserData = nullptr;
    decltype(&smbc_getOptionUserData) getUserData = nullptr;
    decltype(&smbc_setFunctionAuthDataWithContext) setAuthFunction = nullptr;
    decltype(&smbc_setOptionUseKerberos) setUseKerberos = nullptr;
    decltype(&smbc_setOptionFallbackAfterKerberos) setFallbackAfterKerberos = nullptr;
    decltype(&smbc_getFunctionOpendir) getOpendir = nullptr;
    decltype(&smbc_getFunctionClosedir) getClosedir = nullptr;
    bool loaded = false;
};

// Loaded once and never unloaded, as the library keeps state of its own until the end.
const SmbFunctions& Smb()
{
    static const SmbFunctions functions = [] {
        SmbFunctions f;
        const platform::Module library = platform::LoadModule(kSmbLibraryName);
        if (library.handle == nullptr)
            return f;
        std::string error;
        const auto find = [&library, &error](const char* name, auto& function) {
            return platform::FindFunction(library, name, function, error);
        };
        f.loaded = find("smbc_new_context", f.newContext)
                   && find("smbc_free_context", f.freeContext)
                   && find("smbc_init_context", f.initContext) && find("smbc_setDebug", f.setDebug)
                   && find("smbc_setTimeout", f.setTimeout)
                   && find("smbc_setOptionUserData", f.setUserData)
                   && find("smbc_getOptionUserData", f.getUserData)
                   && find("smbc_setFunctionAuthDataWithContext", f.setAuthFunction)
                   && find("smbc_setOptionUseKerberos", f.setUseKerberos)
                   && find("smbc_setOptionFallbackAfterKerberos", f.setFallbackAfterKerberos)
                   && find("smbc_getFunctionOpendir", f.getOpendir)
                   && find("smbc_getFunctionClosedir", f.getClosedir);
        return f;
    }();
    return functions;
}

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kSetUpMargin{300};
/// SMB over TCP, then over NetBIOS sessions, the ports the client tries.
constexpr std::array<std::uint16_t, 2> kSmbPorts{445, 139};

// True when a TCP connection to `port` of `server` stands before `deadline`.
bool Connects(const IpAddress& server, std::uint16_t port, Clock::time_point deadline)
{
    socklen_t size = 0;
    const sockaddr_storage address = SocketAddressOf(server, port, size);
    const platform::UniqueFd socketHandle(
        socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socketHandle)
        return false;
    const int fd = socketHandle.Get();
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd entry{fd, POLLOUT, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        int error = 0;
        socklen_t errorSize = sizeof error;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorSize) == 0 && error == 0;
    }
}

void CopyInto(char* target, int size, const std::string& value)
{
    if (size <= 0)
        return;
    const std::size_t length = std::min(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(target, value.data(), length);
    target[length] = '\0';
}

void GiveCredentials(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize,
                     char* user, int userSize, char* password, int passwordSize)
{
    const auto* credentials = static_cast<const ShareCredentials*>(Smb().getUserData(context));
    if (!credentials->domain.empty())
        CopyInto(workgroup, workgroupSize, credentials->domain);
    CopyInto(user, userSize, credentials->user);
    CopyInto(password, passwordSize, credentials->password);
}

} // namespace

bool ShareProbeAvailable()
{
    return Smb().loaded;
}

bool ShareCanBeListed(const std::string& url, std::chrono::milliseconds timeLimit)
{
    // One deadline for the look-up, the connection and the listing, with a little kept back
    // for the set-up around them.
    const Clock::time_point deadline = Clock::now() + timeLimit - kSetUpMargin;
    // The server is looked up here, by the system's resolver, and the client gets its
    // numeric address: the client's own lookup would fall back on NetBIOS broadcasts, which
    // reach every machine of the local network.
    static constexpr std::string_view kScheme = "smb://";
    if (!url.starts_with(kScheme))
        return false;
    const std::size_t serverEnd = url.find('/', kScheme.size());
    const std::optional<IpAddress> server =
        ResolveEchoTarget(url.substr(kScheme.size(), serverEnd - kScheme.size()), deadline);
    if (!server)
        return false;
    const std::string host = server->isV6 ? "[" + server->ToString() + "]" : server->ToString();
    const std::string numericUrl =
        std::string(kScheme) + host + (serverEnd == std::string::npos ? "" : url.substr(serverEnd));

    // The client waits a fixed time for its connection, longer than a probe may take, so the
    // server must first take a connection of ours within the probe's time. After that the
    // client's own time-out bounds each of its waits.
    const bool reachable = std::any_of(kSmbPorts.begin(), kSmbPorts.end(), [&](std::uint16_t port) {
        return Connects(*server, port, deadline);
    });
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!reachable || left <= std::chrono::milliseconds::zero())
        return false;

    const SmbFunctions& smb = Smb();
    if (!smb.loaded)
        return false;
    // The user's own file, where the Samba tools look for it too.
    const char* home = std::getenv("HOME");
    ShareCredentials credentials =
        home != nullptr && *home != '\0'
            ? ReadShareCredentials(std::string(home) + "/.smbcredentials")
            : ShareCredentials();
    SMBCCTX* context = smb.newContext();
    if (context == nullptr)
        return false;
    smb.setDebug(context, 0);
    smb.setTimeout(context, static_cast<int>(left.count()));
    smb.setUserData(context, &credentials);
    smb.setAuthFunction(context, GiveCredentials);
    // Kerberos would need a ticket and a domain controller; a probe asks as guest or with
    // the user's password.
    smb.setUseKerberos(context, 0);
    smb.setFallbackAfterKerberos(context, 1);
    bool listed = false;
    if (smb.initContext(context) != nullptr) {
        SMBCFILE* folder = smb.getOpendir(context)(context, numericUrl.c_str());
        if (folder != nullptr) {
            listed = true;
            smb.getClosedir(context)(context, folder);
        }
    }
    smb.freeContext(context, 1);
    return listed;
}

} // namespace net
