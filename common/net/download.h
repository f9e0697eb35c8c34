#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace net {

/// Called while a transfer runs, about every 50 ms and whenever data arrived; `total` is 0
/// while unknown. Returning false cancels the transfer within a fraction of a second.
using ProgressHandler = std::function<bool(std::int64_t received, std::int64_t total)>;

/// Bounds on one transfer. The defaults bound only the connection and a stall, so a large
/// download may take as long as it needs while data keeps coming.
struct DownloadLimits
{
    /// The connection (name resolution included) must stand within this time.
    std::chrono::seconds connectTime{30};
    /// The transfer fails when it stays below 1 byte/s for this long.
    std::chrono::seconds stallTime{60};
    /// The whole transfer, name look-ups, connection and redirects included, fails when it
    /// has not ended within this time. Zero: no limit.
    std::chrono::milliseconds totalTime{0};
    /// The most bytes of the body that are read. A body longer than this ends the transfer
    /// with `CutAtMaxBytes` as soon as the byte after the cap arrives; a body of exactly this
    /// size is `Saved`. Zero: no cap.
    std::int64_t maxBytes = 0;
};

enum class DownloadResult
{
    /// The whole body arrived and is in the target.
    Saved,
    /// The server sent more than `maxBytes`. The transfer was ended there, and it counts as a
    /// failed one for the target: nothing partial is kept, an old target stays as it was.
    /// The caller decides whether an answer that big means success (it proves the address
    /// was reachable) or failure (a file that large cannot be the one it wanted).
    CutAtMaxBytes,
    /// The data could not be stored: the target's folder takes no new file (missing, read-only,
    /// no permission), the disk is full, or the finished file cannot take the target's name.
    /// The target path is the one to name, whichever file beside it failed. Nothing partial is
    /// kept, an old target stays as it was. Kept apart from Failed because it says nothing
    /// about the connection: the fault lies on this computer.
    WriteFailed,
    /// Any other end: bad scheme, no connection, a limit of time hit, HTTP status 400 or
    /// more, TLS error, cancel.
    Failed,
};

/// Downloads an http or https address (redirects followed, also only to http and https) into
/// `targetPath`. The data goes to a temporary name beside the target, which is renamed only
/// when the result is `Saved`, so a failed, cut or cancelled transfer never leaves a partial
/// target.
DownloadResult DownloadToFile(const std::string& url, const std::string& targetPath,
                              const ProgressHandler& progress = {},
                              const DownloadLimits& limits = {});

/// Downloads like DownloadToFile, but into a scratch file that is thrown away: it lies in the
/// folder of `modelPath` and uses its space, yet has no name there (see OpenScratchFile), so
/// two transfers never clash, no other file is touched, and nothing is left behind even by a
/// killed process. For a caller that needs only the answer, not the data.
DownloadResult DownloadToScratchFile(const std::string& url, const std::string& modelPath,
                                     const ProgressHandler& progress = {},
                                     const DownloadLimits& limits = {});

} // namespace net
