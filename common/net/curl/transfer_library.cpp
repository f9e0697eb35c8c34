/*
 * Looks up a fixed set of libcurl functions at run time and routes calls to them through one
 * table. Whichever call comes first builds the table; after that it is only read. Each forwarder
 * asks Get for its pointer, and a null one becomes an error code, a null result or no call at all.
 * Options and transfer information go through typed overloads instead of libcurl's variadic names.
 * Probing a library fills a separate table and leaves the shared one alone.
 */
#include "common/net/curl/transfer_library.h"

#include "common/platform/module.h"
#include "common/text/display_text.h"

#include <cstdio>
#include <curl/curl.h>

// The program is not linked against libcurl: its start-up would map the library and the
// dozens of libraries it needs, even in a run that makes no transfer. Instead the functions
// the downloads call are defined here under libcurl's own names, and each forwards to the
// library, which the first call loads. Without the library every call fails as libcurl's own
// calls fail, so a download reports failure and the program goes on.

namespace net {
namespace {

// decltype takes each signature from curl.h without using the function, so even curl_easy_setopt,
// which has no definition here, can be named.
struct TransferFunctions
{
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
    decltype(&curl_url_get) urlGet = nullptr;
    decltype(&curl_free) free = nullptr;
    /// Empty when every function above was found.
    std::string error;
};

// Only the first missing name is reported: if curl_multi_poll and curl_url are both absent, the
// error names curl_multi_poll, which is looked up earlier.
template <typename Function>
void Find(const platform::Module& library, const char* name, Function& function, std::string& error)
{
    std::string ignored;
    if (!platform::FindFunction(library, name, function, ignored) && error.empty())
        error = std::string(name) + " is missing from the transfer library";
}

// The library is never unloaded: its threads and handles may outlive any one transfer.
TransferFunctions Load(const std::string& name)
{
    TransferFunctions f;
    const platform::Module library = platform::LoadModule(name);
    // Every pointer stays null here, and the non-empty error keeps Get from handing one out.
    if (library.handle == nullptr) {
        f.error = "cannot load " + name + ": " + library.error;
        return f;
    }
    // The compiler does not tie the name string to the member, so each pair must be kept matching
    // by hand.
    Find(library, "curl_global_init", f.globalInit, f.error);
    Find(library, "curl_easy_init", f.easyInit, f.error);
    Find(library, "curl_easy_cleanup", f.easyCleanup, f.error);
    Find(library, "curl_easy_setopt", f.easySetopt, f.error);
    Find(library, "curl_easy_getinfo", f.easyGetinfo, f.error);
    Find(library, "curl_multi_init", f.multiInit, f.error);
    Find(library, "curl_multi_cleanup", f.multiCleanup, f.error);
    Find(library, "curl_multi_add_handle", f.multiAddHandle, f.error);
    Find(library, "curl_multi_remove_handle", f.multiRemoveHandle, f.error);
    Find(library, "curl_multi_perform", f.multiPerform, f.error);
    Find(library, "curl_multi_poll", f.multiPoll, f.error);
    Find(library, "curl_multi_info_read", f.multiInfoRead, f.error);
    Find(library, "curl_url", f.url, f.error);
    Find(library, "curl_url_cleanup", f.urlCleanup, f.error);
    Find(library, "curl_url_set", f.urlSet, f.error);
    Find(library, "curl_url_get", f.urlGet, f.error);
    Find(library, "curl_free", f.free, f.error);
    return f;
}

const TransferFunctions& Functions()
{
    // Threads that arrive during the first call wait for it to finish. A failure is kept like a
    // success: the load is not tried again and the message is printed once.
    static const TransferFunctions functions = [] {
        TransferFunctions loaded = Load(kTransferLibraryName);
        if (!loaded.error.empty())
            std::fprintf(stderr, "Web transfers are not available: %s\n",
                         text::TerminalText(loaded.error, text::kTerminalMessageChars).c_str());
        return loaded;
    }();
    return functions;
}

// Null when the library or the function is missing.
template <auto Member> auto Get()
{
    // One missing function disables them all: without curl_multi_poll, even curl_easy_init gets
    // null, so no transfer starts on half a library.
    const TransferFunctions& f = Functions();
    return f.error.empty() ? f.*Member : nullptr;
}

} // namespace

std::string LoadTransferLibrary()
{
    return Functions().error;
}

// Goes to Load directly, so each call loads and looks up again, and a failure is returned but not
// printed.
std::string ProbeTransferLibrary(const std::string& name)
{
    return Load(name).error;
}

} // namespace net

using net::Get;
using net::TransferFunctions;

extern "C" {

// The call must go through `f`: the plain name here would be this same function, calling itself
// without end.
CURLcode curl_global_init(long flags)
{
    const auto f = Get<&TransferFunctions::globalInit>();
    return f ? f(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init()
{
    const auto f = Get<&TransferFunctions::easyInit>();
    return f ? f() : nullptr;
}

void curl_easy_cleanup(CURL* easy)
{
    if (const auto f = Get<&TransferFunctions::easyCleanup>())
        f(easy);
}

} // extern "C"

namespace net {

// libcurl reads a numeric option as a long from its variable arguments; the parameter type makes
// sure that is what is passed.
CURLcode SetOption(CURL* easy, CURLoption option, long value)
{
    const auto f = Get<&TransferFunctions::easySetopt>();
    return f ? f(easy, option, value) : CURLE_FAILED_INIT;
}

// Strings, handles and user data convert to this pointer type; the option tells the library what
// it points to.
CURLcode SetOption(CURL* easy, CURLoption option, const void* value)
{
    const auto f = Get<&TransferFunctions::easySetopt>();
    return f ? f(easy, option, value) : CURLE_FAILED_INIT;
}

// A function pointer does not convert to `const void*`, so callbacks need their own overload.
CURLcode SetOption(CURL* easy, CURLoption option, curl_write_callback value)
{
    const auto f = Get<&TransferFunctions::easySetopt>();
    return f ? f(easy, option, value) : CURLE_FAILED_INIT;
}

// Without the library `value` is not written, so whatever the caller set beforehand stands.
CURLcode GetInfo(CURL* easy, CURLINFO info, curl_off_t* value)
{
    const auto f = Get<&TransferFunctions::easyGetinfo>();
    return f ? f(easy, info, value) : CURLE_FAILED_INIT;
}

} // namespace net

extern "C" {

CURLM* curl_multi_init()
{
    const auto f = Get<&TransferFunctions::multiInit>();
    return f ? f() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    const auto f = Get<&TransferFunctions::multiCleanup>();
    return f ? f(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy)
{
    const auto f = Get<&TransferFunctions::multiAddHandle>();
    return f ? f(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy)
{
    const auto f = Get<&TransferFunctions::multiRemoveHandle>();
    return f ? f(multi, easy) : CURLM_BAD_HANDLE;
}

// `running` is left unwritten when the library is absent, so check the returned code before
// relying on it.
CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    const auto f = Get<&TransferFunctions::multiPerform>();
    return f ? f(multi, running) : CURLM_BAD_HANDLE;
}

// Without the library this returns at once instead of waiting; a loop that ignored the code would
// spin.
CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                          int* ready)
{
    const auto f = Get<&TransferFunctions::multiPoll>();
    return f ? f(multi, extra, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

// Null also means that no message is left, so a loop reading messages simply ends.
CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    const auto f = Get<&TransferFunctions::multiInfoRead>();
    return f ? f(multi, left) : nullptr;
}

// A null here makes the address check in TransferInto fail before any easy handle is made.
CURLU* curl_url()
{
    const auto f = Get<&TransferFunctions::url>();
    return f ? f() : nullptr;
}

void curl_url_cleanup(CURLU* url)
{
    if (const auto f = Get<&TransferFunctions::urlCleanup>())
        f(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags)
{
    const auto f = Get<&TransferFunctions::urlSet>();
    return f ? f(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

// On success the text belongs to the caller, who hands it to curl_free.
CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags)
{
    const auto f = Get<&TransferFunctions::urlGet>();
    return f ? f(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

// Memory the library allocated has to go back through the library's own function.
void curl_free(void* pointer)
{
    if (const auto f = Get<&TransferFunctions::free>())
        f(pointer);
}

} // extern "C"
