#include "common/net/download.h"

#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

namespace net {
namespace {

/// Large reads and writes keep a fast local transfer from being bound by call overhead.
constexpr long kTransferBufferSize = 256L * 1024;
constexpr long kMaxRedirects = 10;
/// How long one wait for network activity may last, so the progress handler runs, and a
/// cancel takes effect, several times a second even while the server sends nothing.
constexpr int kPollMilliseconds = 50;
constexpr int kTemporaryNameAttempts = 100;

void InitialiseCurl()
{
    // curl_global_init is not thread-safe itself; once per process is all it needs.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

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

/// A file beside the target that is ours alone, created exclusively under a random name, so
/// neither a second transfer nor a file that happens to exist can be overwritten.
struct TemporaryFile
{
    std::filesystem::path path;
    /// Declared before the file, so it outlives the stream that writes through it.
    std::unique_ptr<char[]> buffer;
    FilePointer file;
};

std::optional<TemporaryFile> CreateTemporaryBeside(const std::filesystem::path& target)
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string suffix = ".part-";
        for (int i = 0; i < 8; ++i)
            suffix += kAlphabet[pick(random)];
        std::filesystem::path candidate = target;
        candidate += suffix;
        // "x" opens only a file it creates, and the new file gets the usual permissions.
        if (std::FILE* file = std::fopen(candidate.string().c_str(), "wbx"))
            return TemporaryFile{candidate, nullptr, FilePointer(file)};
        std::error_code ignored;
        if (!std::filesystem::exists(candidate, ignored))
            return std::nullopt;
    }
    return std::nullopt;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    // A short count makes libcurl end the transfer with a write error, a full disk included.
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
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

void Configure(CURL* easy, CURLU* url, std::FILE* file, const DownloadOptions& options)
{
    curl_easy_setopt(easy, CURLOPT_CURLU, url);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.lowSpeedTimeSeconds);
    // Signals would reach a GUI program's handlers; the threaded resolver needs none.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Lanscout/" LANSCOUT_VERSION);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kTransferBufferSize);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
}

void ReportProgress(CURL* easy, const ProgressHandler& progress, bool& keepGoing)
{
    curl_off_t received = 0;
    curl_off_t total = -1;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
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

bool DownloadToFile(const std::string& url, const std::string& targetPath,
                    const ProgressHandler& progress, const DownloadOptions& options)
{
    InitialiseCurl();
    const std::unique_ptr<CURLU, UrlCleanup> parsedUrl = ParseWebAddress(url);
    if (!parsedUrl || targetPath.empty())
        return false;
    const std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy)
        return false;
    const std::filesystem::path target(targetPath);
    std::optional<TemporaryFile> temporary = CreateTemporaryBeside(target);
    if (!temporary)
        return false;
    // libcurl hands the body over in pieces of 16 KiB; they gather here so the file sees few,
    // large writes. The C library would ignore the size without a buffer of our own.
    temporary->buffer = std::make_unique<char[]>(kTransferBufferSize);
    std::setvbuf(temporary->file.get(), temporary->buffer.get(), _IOFBF, kTransferBufferSize);

    Configure(easy.get(), parsedUrl.get(), temporary->file.get(), options);
    bool succeeded = RunTransfer(easy.get(), progress);
    // The file must be closed before it is renamed, and a failed close (the last buffer could
    // not be written) fails the download.
    succeeded = std::fclose(temporary->file.release()) == 0 && succeeded;

    std::error_code error;
    if (succeeded)
        std::filesystem::rename(temporary->path, target, error);
    if (!succeeded || error) {
        std::filesystem::remove(temporary->path, error);
        return false;
    }
    return true;
}

} // namespace net
