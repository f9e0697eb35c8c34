#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace net {

/// Called while a transfer runs, about every 50 ms and whenever data arrived; `total` is 0
/// while unknown. Returning false cancels the transfer.
using ProgressHandler = std::function<bool(std::int64_t received, std::int64_t total)>;

struct DownloadOptions
{
    long connectTimeoutSeconds = 30;
    /// The transfer fails when it stays below 1 byte/s for this long.
    long lowSpeedTimeSeconds = 60;
};

/// Downloads an http or https address (redirects followed, also only to http and https) into
/// `targetPath`. The data goes to a temporary name beside the target, which is renamed only on
/// success, so a failed or cancelled transfer never leaves a partial target. False on any
/// failure: bad scheme, no connection, HTTP status 400 or more, TLS error, cancel.
bool DownloadToFile(const std::string& url, const std::string& targetPath,
                    const ProgressHandler& progress = {}, const DownloadOptions& options = {});

} // namespace net
