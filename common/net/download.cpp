// The download's rules that are the same everywhere: the cap on the body, what a transfer's end
// means, and the new file that takes the target's name only when the whole body is in it.

#include "common/net/download.h"

#include "common/net/scratch_file.h"
#include "common/net/transfer.h"
#include "common/platform/replacement_file.h"

namespace net {

namespace transfer {

bool Store(BodySink& sink, const char* data, std::size_t length)
{
    // The byte after the cap ends the transfer: the part up to the cap is all that is kept,
    // so a server that never stops can fill neither the disk nor the time.
    const bool overCap =
        sink.maxBytes > 0 && static_cast<std::int64_t>(length) > sink.maxBytes - sink.written;
    const std::size_t wanted =
        overCap ? static_cast<std::size_t>(sink.maxBytes - sink.written) : length;
    // A short count is a full disk or a failed write: the transfer ends as a write failure.
    const std::size_t stored = std::fwrite(data, 1, wanted, sink.file);
    sink.written += static_cast<std::int64_t>(stored);
    sink.writeFailed = stored != wanted;
    sink.cutAtMaxBytes = overCap;
    return !overCap && !sink.writeFailed;
}

DownloadResult Finish(BodySink& sink, bool transferred)
{
    // The stream keeps its error from any write, and the flush writes what was still buffered.
    const bool wroteAll =
        !sink.writeFailed && std::fflush(sink.file) == 0 && std::ferror(sink.file) == 0;
    if (!wroteAll)
        return DownloadResult::WriteFailed;
    if (sink.cutAtMaxBytes)
        return DownloadResult::CutAtMaxBytes;
    return transferred ? DownloadResult::Saved : DownloadResult::Failed;
}

} // namespace transfer

DownloadResult DownloadToFile(const std::string& url, const std::string& targetPath,
                              const ProgressHandler& progress, const DownloadLimits& limits)
{
    if (targetPath.empty())
        return DownloadResult::Failed;
    platform::ReplacementFile temporary(targetPath, ".part-");
    if (!temporary)
        return DownloadResult::WriteFailed;
    const DownloadResult result = transfer::TransferInto(url, temporary.Stream(), progress, limits);
    // Renamed only when whole, so a failed, cut or cancelled transfer leaves no partial target;
    // the new file goes with `temporary` otherwise.
    if (result == DownloadResult::Saved && !temporary.Commit())
        return DownloadResult::WriteFailed;
    return result;
}

DownloadResult DownloadToScratchFile(const std::string& url, const std::string& modelPath,
                                     const ProgressHandler& progress, const DownloadLimits& limits)
{
    const FilePointer scratch = OpenScratchFile(modelPath);
    if (!scratch)
        return DownloadResult::WriteFailed;
    return transfer::TransferInto(url, scratch.get(), progress, limits);
}

} // namespace net
