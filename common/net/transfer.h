#pragma once

// What a download does the same way on every system, and the one step each system takes its
// own way: the transfer itself (curl/ on POSIX, win32/ on Windows). Only the download's files
// include this header.

#include "common/net/download.h"

#include <cstdint>
#include <cstdio>

namespace net::transfer {

/// Where the body goes, and how much of it may go there.
struct BodySink
{
    std::FILE* file = nullptr;
    std::int64_t maxBytes = 0;
    std::int64_t written = 0;
    bool cutAtMaxBytes = false;
    bool writeFailed = false;
};

/// Stores the next piece of the body. False when the transfer must end: the piece went past
/// the cap (the part up to it is kept), or not all of it could be written.
bool Store(BodySink& sink, const char* data, std::size_t length);

/// The result of a transfer that ended, `transferred` telling whether the system's side
/// succeeded. What was buffered is written out first: a small body on a full disk fails only
/// there.
DownloadResult Finish(BodySink& sink, bool transferred);

/// The system's transfer of `url` into `file`, which stays open.
DownloadResult TransferInto(const std::string& url, std::FILE* file,
                            const ProgressHandler& progress, const DownloadLimits& limits);

} // namespace net::transfer
