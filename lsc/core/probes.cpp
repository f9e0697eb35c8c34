#include "lsc/core/probes.h"

#include "common/net/download.h"
#include "common/net/echo.h"
#include "common/platform/files.h"
#include "common/platform/paths.h"
#include "common/platform/user.h"
#include "common/text/text.h"

#include <cctype>
#include <chrono>
#include <optional>

namespace lsc {

namespace {

// A scheme is a letter followed by letters, digits, "+", "-" or ".", right before the first
// "://". A "://" that comes after anything else (in a path or a query) gives no scheme.
bool HasScheme(const std::string& address)
{
    const std::string::size_type end = address.find("://");
    if (end == std::string::npos || !std::isalpha(static_cast<unsigned char>(address[0])))
        return false;
    for (std::string::size_type i = 1; i < end; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

bool IsCurrentUser(const std::string& identifier)
{
    // A name that cannot be read matches nothing, so the other tests still get their turn.
    const std::optional<std::string> user = platform::GetUserName();
    return user && text::EqualsIgnoreAsciiCase(identifier, *user);
}

bool LooksLikeUrl(const std::string& identifier)
{
    if (identifier.size() < 5)
        return false;
    if (identifier.back() == '.')
        return false;
    if (identifier.find("..") != std::string::npos)
        return false;
    for (const char c : identifier) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 33 || code > 126)
            return false;
    }
    const std::string lower = text::AsciiLower(identifier);
    if (lower.starts_with("www.") && identifier.size() > 6)
        return true;
    // The first "." must come after the scheme's seven characters, so "http://" has to
    // carry a host name before any dot; an identifier without a dot never qualifies.
    const std::string::size_type scheme = lower.find("http://");
    const std::string::size_type firstDot = identifier.find('.');
    if (scheme != std::string::npos && identifier.size() > 10 && firstDot != std::string::npos
        && firstDot >= 7)
        return true;
    // An IPv6 host stands in brackets and needs no dot: "http://[::1]:8080/".
    return scheme != std::string::npos && identifier.size() > 10
           && identifier.compare(scheme + 7, 1, "[") == 0
           && identifier.find(']', scheme + 8) != std::string::npos;
}

bool ProbeUrl(const std::string& address, const net::DownloadLimits& limits)
{
    // A "www." identifier carries no scheme, and the downloader takes only http and https
    // addresses, so such an address is asked for over http.
    const std::string url = HasScheme(address) ? address : "http://" + address;
    // The download's own result is the answer: the scratch file is private to this call, so
    // no file that someone else left or made in the temporary folder can change it.
    // An answer cut at the cap still shows the address is there; a scratch file that cannot
    // be written shows nothing about it, so it is not found, as a failed download is.
    const std::string scratch = platform::GetTempFolder() + kUrlScratchFile;
    const net::DownloadResult result = net::DownloadToScratchFile(url, scratch, {}, limits);
    return result == net::DownloadResult::Saved || result == net::DownloadResult::CutAtMaxBytes;
}

bool ProbeWebAddress(const std::string& address)
{
    // The deadline is taken before the echo's look-up, so a name server that never answers
    // takes its time from the probe's, not on top of it: the echo gets its usual second, the
    // download what is left.
    const auto start = std::chrono::steady_clock::now();
    if (net::EchoHostBefore(address, start + net::kEchoWait))
        return true;
    net::DownloadLimits limits = kUrlProbeLimits;
    limits.totalTime = std::chrono::duration_cast<std::chrono::milliseconds>(
        start + kUrlProbeLimits.totalTime - std::chrono::steady_clock::now());
    // A total time of zero would mean no limit at all.
    return limits.totalTime > std::chrono::milliseconds::zero() && ProbeUrl(address, limits);
}

} // namespace lsc
