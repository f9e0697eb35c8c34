// The transfer on POSIX systems: libcurl, loaded at the first transfer (transfer_library.cpp).

#include "common/net/curl/transfer_library.h"
#include "common/net/transfer.h"

#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace net::transfer {
namespace {

/// Large reads and writes keep a fast local transfer from being bound by call overhead.
constexpr long kTransferBufferSize = 256L * 1024;
constexpr long kMaxRedirects = 10;
/// How long one wait for network activity may last, so the progress handler runs, and a
/// cancel takes effect, several times a second even while the server sends nothing.
constexpr int kPollMilliseconds = 50;

void InitialiseCurl()
{
    // curl_global_init is not thread-safe itself; once per process is all it needs.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyCleanup
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlCleanup
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    // Any other count than the whole makes libcurl end the transfer with a write error.
    return Store(*static_cast<BodySink*>(user), data, size * count) ? size * count : 0;
}

// Only absolute http and https addresses are transfers of ours; libcurl would otherwise guess
// a scheme for an address that names none.
std::unique_ptr<CURLU, UrlCleanup> ParseWebAddress(const std::string& url)
{
    std::unique_ptr<CURLU, UrlCleanup> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return nullptr;
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return nullptr;
    const std::string schemeText = scheme;
    curl_free(scheme);
    if (schemeText != "http" && schemeText != "https")
        return nullptr;
    return parsed;
}

void Configure(CURL* easy, CURLU* url, BodySink& sink, const DownloadLimits& limits)
{
    SetOption(easy, CURLOPT_CURLU, url);
    SetOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(easy, CURLOPT_FOLLOWLOCATION, 1L);
    SetOption(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    SetOption(easy, CURLOPT_FAILONERROR, 1L);
    SetOption(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    SetOption(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTime.count()));
    SetOption(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    SetOption(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallTime.count()));
    // Counted from the start of the transfer, so it bounds the connection and every redirect.
    SetOption(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTime.count()));
    // Signals would reach a GUI program's handlers; the threaded resolver needs none.
    SetOption(easy, CURLOPT_NOSIGNAL, 1L);
    // The threaded resolver asks the system's resolver, whose rules (the hosts file, multicast
    // DNS) hold that way, but by default the end of a transfer waits for a look-up still out
    // when a time limit hit, which a name server that never answers stretches far beyond the
    // limit. Here the look-up's thread is left to end by itself; the library is never
    // cleaned up, so nothing it uses goes away under it.
    SetOption(easy, CURLOPT_QUICK_EXIT, 1L);
    SetOption(easy, CURLOPT_USERAGENT, "Lanscout/" LANSCOUT_VERSION);
    SetOption(easy, CURLOPT_BUFFERSIZE, kTransferBufferSize);
    SetOption(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    SetOption(easy, CURLOPT_WRITEDATA, &sink);
}

void ReportProgress(CURL* easy, const ProgressHandler& progress, bool& keepGoing)
{
    curl_off_t received = 0;
    curl_off_t total = -1;
    GetInfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    GetInfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    keepGoing = progress(received, total < 0 ? 0 : total);
}

// Drives the transfer in short waits instead of one blocking call, so the handler is asked
// again and again and can stop it at any moment. True when the transfer itself succeeded.
bool RunTransfer(CURL* easy, const ProgressHandler& progress)
{
    const std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return false;
    bool succeeded = false;
    bool keepGoing = true;
    for (int running = 1; running != 0 && keepGoing;) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            break;
        if (running != 0
            && curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK)
            break;
        if (progress)
            ReportProgress(easy, progress, keepGoing);
    }
    int pending = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &pending)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            succeeded = message->data.result == CURLE_OK;
    }
    curl_multi_remove_handle(multi.get(), easy);
    return succeeded && keepGoing;
}

} // namespace

// Everything but the file itself: the address check, the options and the transfer.
DownloadResult TransferInto(const std::string& url, std::FILE* file,
                            const ProgressHandler& progress, const DownloadLimits& limits)
{
    InitialiseCurl();
    const std::unique_ptr<CURLU, UrlCleanup> parsedUrl = ParseWebAddress(url);
    const std::unique_ptr<CURL, EasyCleanup> easy(parsedUrl ? curl_easy_init() : nullptr);
    if (!easy)
        return DownloadResult::Failed;
    // libcurl hands the body over in pieces of 16 KiB; they gather here so the file sees few,
    // large writes. The C library would ignore the size without a buffer of our own, and the
    // buffer must outlive the stream, which the caller closes after this returns. A thread
    // makes one transfer at a time, so one buffer per thread serves them all.
    thread_local const std::unique_ptr<char[]> buffer =
        std::make_unique<char[]>(kTransferBufferSize);
    std::setvbuf(file, buffer.get(), _IOFBF, kTransferBufferSize);

    BodySink sink{file, limits.maxBytes};
    Configure(easy.get(), parsedUrl.get(), sink, limits);
    return Finish(sink, RunTransfer(easy.get(), progress));
}

} // namespace net::transfer
