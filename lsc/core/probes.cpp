#include "lsc/core/probes.h"

#include "common/net/download.h"
#include "common/net/echo.h"
#include "common/platform/files.h"
#include "common/platform/paths.h"
#include "common/platform/user.h"
#include "common/text/text.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

namespace lsc {

namespace {

bool ScratchFileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void RemoveScratchFile(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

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

// The first test that finds the identifier wins; the cheap local tests run before the
// network ones, so a web address is downloaded only after its echo failed.
bool ProbeIdentifier(const std::string& identifier)
{
    return IsCurrentUser(identifier) || platform::DirectoryExists(identifier)
           || platform::FileMatchExists(identifier) || net::EchoHost(identifier)
           || (LooksLikeUrl(identifier) && ProbeUrl(identifier));
}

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
    const std::string::size_type firstDot = identifier.find('.');
    return lower.find("http://") != std::string::npos && identifier.size() > 10
           && firstDot != std::string::npos && firstDot >= 7;
}

bool ProbeUrl(const std::string& address)
{
    const std::string scratch = platform::GetTempFolder() + kUrlScratchFile;
    // Deleted first, so a file left by an earlier run cannot pass for a new download.
    if (ScratchFileExists(scratch))
        RemoveScratchFile(scratch);

    // A "www." identifier carries no scheme, and the downloader takes only http and https
    // addresses, so such an address is asked for over http.
    const std::string url = HasScheme(address) ? address : "http://" + address;
    const bool downloaded = net::DownloadToFile(url, scratch) == net::DownloadResult::Saved;

    // The file alone proves nothing when the old one could not be removed (another user's
    // file in a shared temporary folder, say): only a download that landed there counts.
    if (!ScratchFileExists(scratch))
        return false;
    RemoveScratchFile(scratch);
    return downloaded;
}

} // namespace lsc
