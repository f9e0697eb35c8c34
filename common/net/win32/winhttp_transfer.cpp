// The transfer on Windows: WinHTTP, the system's own client.

#include "common/net/transfer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>
#include <windows.h>
#include <winhttp.h>

namespace net::transfer {
namespace {

constexpr DWORD kMaxRedirects = 10;
/// Large reads keep a fast local transfer from being bound by call overhead.
constexpr std::size_t kReadSize = 256 * 1024;

struct InternetClose
{
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetClose>;

std::wstring Widened(const std::string& text)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

DWORD Milliseconds(std::chrono::milliseconds time)
{
    return time.count() <= 0 ? 1 : static_cast<DWORD>(time.count());
}

std::chrono::milliseconds WithinTotal(std::chrono::milliseconds wait, const DownloadLimits& limits)
{
    if (limits.totalTime.count() > 0)
        return std::min<std::chrono::milliseconds>(wait, limits.totalTime);
    return wait;
}

struct Request
{
    InternetHandle session;
    InternetHandle connection;
    InternetHandle request;
};

// Only absolute http and https addresses are transfers of ours; WinHTTP speaks no other
// protocol, on redirects too, and by default refuses a redirect from https to http.
std::optional<Request> OpenRequest(const std::string& url, const DownloadLimits& limits)
{
    const std::wstring wideUrl = Widened(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (wideUrl.empty() || !WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)
        || (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        || parts.dwHostNameLength == 0)
        return std::nullopt;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty())
        path = L"/";

    Request opened;
    opened.session.reset(WinHttpOpen(Widened("Lanscout/" LANSCOUT_VERSION).c_str(),
                                     WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
    if (!opened.session)
        return std::nullopt;
    // WinHTTP waits in blocking calls, so each wait is bounded by the whole transfer's time too.
    const auto connect = Milliseconds(WithinTotal(limits.connectTime, limits));
    const auto stall = Milliseconds(WithinTotal(limits.stallTime, limits));
    WinHttpSetTimeouts(opened.session.get(), static_cast<int>(connect), static_cast<int>(connect),
                       static_cast<int>(stall), static_cast<int>(stall));
    DWORD redirects = kMaxRedirects;
    WinHttpSetOption(opened.session.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                     sizeof redirects);
    opened.connection.reset(WinHttpConnect(opened.session.get(), host.c_str(), parts.nPort, 0));
    if (!opened.connection)
        return std::nullopt;
    opened.request.reset(
        WinHttpOpenRequest(opened.connection.get(), L"GET", path.c_str(), nullptr,
                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                           parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!opened.request)
        return std::nullopt;
    return opened;
}

std::int64_t ContentLength(HINTERNET request)
{
    wchar_t text[32];
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                             text, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    return _wtoi64(text);
}

// The status line decides first: an answer of 400 or more is no download, whatever its body.
bool Answered(HINTERNET request)
{
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, 0)
        || !WinHttpReceiveResponse(request, nullptr))
        return false;
    DWORD status = 0;
    DWORD size = sizeof status;
    return WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                               WINHTTP_NO_HEADER_INDEX)
           && status < 400;
}

// Reads the body piece by piece; the total time and the handler are asked between pieces.
bool ReceiveBody(HINTERNET request, BodySink& sink, const ProgressHandler& progress,
                 const DownloadLimits& limits, std::chrono::steady_clock::time_point started)
{
    const std::int64_t total = ContentLength(request);
    std::vector<char> buffer(kReadSize);
    for (;;) {
        if (limits.totalTime.count() > 0) {
            // The next read may wait only for what is left of the whole time, so a server that
            // trickles a byte now and then cannot stretch the transfer past it.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                started + limits.totalTime - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            DWORD wait = Milliseconds(std::min<std::chrono::milliseconds>(left, limits.stallTime));
            WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait, sizeof wait);
        }
        if (progress && !progress(sink.written, total))
            return false;
        // Asking what has arrived first keeps a read from waiting to fill the whole buffer, so
        // the time and the handler are checked as each piece comes in.
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available))
            return false;
        DWORD got = 0;
        if (available > 0
            && !WinHttpReadData(request, buffer.data(),
                                std::min<DWORD>(available, static_cast<DWORD>(buffer.size())),
                                &got))
            return false;
        if (got == 0)
            return true;
        if (!Store(sink, buffer.data(), got))
            return false;
    }
}

} // namespace

DownloadResult TransferInto(const std::string& url, std::FILE* file,
                            const ProgressHandler& progress, const DownloadLimits& limits)
{
    const auto started = std::chrono::steady_clock::now();
    BodySink sink{file, limits.maxBytes};
    const std::optional<Request> opened = OpenRequest(url, limits);
    const bool transferred = opened && Answered(opened->request.get())
                             && ReceiveBody(opened->request.get(), sink, progress, limits, started);
    return Finish(sink, transferred);
}

} // namespace net::transfer
