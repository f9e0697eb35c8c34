#include "freshen/core/transfers.h"

#include "common/ini/write_error.h"
#include "common/platform/safe_files.h"
#include "freshen/core/link_rules.h"
#include "freshen/core/pad_reader.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace freshen {
namespace {

void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

/// Runs hooks.transferEnded when the update's transfer is left, also by a write error.
class UpdateTransferScope
{
public:
    explicit UpdateTransferScope(const TransferHooks& hooks) : m_hooks(hooks)
    {
        Call(m_hooks.transferStarted);
    }
    ~UpdateTransferScope() { Call(m_hooks.transferEnded); }
    UpdateTransferScope(const UpdateTransferScope&) = delete;
    UpdateTransferScope& operator=(const UpdateTransferScope&) = delete;

private:
    const TransferHooks& m_hooks;
};

bool FetchUpdate(TIniRec& rec, const std::string& downloaded, const TransferHooks& hooks,
                 const net::DownloadLimits& limits)
{
    const UpdateTransferScope transfer(hooks);
    // A name from the PAD file that is not a plain file name could point outside the folders
    // that the update may be written to, or replace a hidden settings file.
    return IsPlainFileName(rec.UpdateFileName)
           && DownloadUrl(rec, rec.UpdateUrl, downloaded, true, hooks, limits);
}

} // namespace

std::string PadFilePath(const TIniRec& rec)
{
    return rec.TempFolder + kPadFileName;
}

std::string ArchiveProbeUrl()
{
    return "http://" SOFTWARE_ARCHIVE_HOST "/robots.txt";
}

std::string MakerProbeUrl()
{
    return "http://" MAKER_HOST "/robots.txt";
}

std::vector<std::string> ProbeUrls()
{
    return {ArchiveProbeUrl(), MakerProbeUrl()};
}

bool DownloadUrl(TIniRec& rec, const std::string& address, const std::string& target,
                 bool withProgress, const TransferHooks& hooks, const net::DownloadLimits& limits,
                 bool reachedIsEnough)
{
    // Without a folder of our own every target would be relative to the current folder.
    if (rec.TempFolder.empty())
        return false;
    const std::string file = target.empty() ? rec.TempFolder + kDefaultDownloadName : target;
    // Deleted first, so a file left by an earlier run cannot pass for a new download: the
    // transfer itself replaces the target only when it succeeds.
    if (!target.empty()) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
    }
    // The texts that the step has just set are painted before the transfer blocks.
    Call(hooks.processEvents);

    net::ProgressHandler progress;
    if (withProgress) {
        progress = [&rec, &hooks](std::int64_t received, std::int64_t total) {
            if (hooks.progress)
                hooks.progress(received, total);
            Call(hooks.processEvents);
            return !rec.Cancelled;
        };
    }
    const net::DownloadResult result = net::DownloadToFile(address, file, progress, limits);
    if (result == net::DownloadResult::WriteFailed)
        throw ini::WriteError("Unable to write to " + file);
    return result == net::DownloadResult::Saved
           || (reachedIsEnough && result == net::DownloadResult::CutAtMaxBytes);
}

bool DownloadPadFile(TIniRec& rec, const TransferHooks& hooks, const TransferLimits& limits)
{
    return DownloadUrl(rec, rec.PadFile, PadFilePath(rec), false, hooks, limits.small);
}

bool ProbeConnection(TIniRec& rec, const TransferHooks& hooks, const TransferLimits& limits,
                     const std::vector<std::string>& probeUrls)
{
    // A probe that answers with more than the size cap still shows that the Internet is there.
    return std::any_of(probeUrls.begin(), probeUrls.end(), [&](const std::string& url) {
        return DownloadUrl(rec, url, {}, false, hooks, limits.small, true);
    });
}

bool CheckConnection(TIniRec& rec, const TransferHooks& hooks, const TransferLimits& limits,
                     const std::vector<std::string>& probeUrls)
{
    return DownloadPadFile(rec, hooks, limits) || ProbeConnection(rec, hooks, limits, probeUrls);
}

std::int64_t UpdateByteCap(std::optional<std::uint64_t> announced)
{
    constexpr std::int64_t kGrowthFactor = 4;
    constexpr std::int64_t kSlack = 16 * 1024 * 1024;
    constexpr auto kLargestAnnounced = static_cast<std::uint64_t>(
        (std::numeric_limits<std::int64_t>::max() - kSlack) / kGrowthFactor);
    if (!announced || *announced == 0 || *announced > kLargestAnnounced)
        return 0;
    return static_cast<std::int64_t>(*announced) * kGrowthFactor + kSlack;
}

UpdateSaveResult DownloadUpdate(TIniRec& rec, const TransferHooks& hooks,
                                const TransferLimits& limits)
{
    const std::string downloaded = rec.TempFolder + rec.UpdateFileName;
    rec.PreviousFileName.clear();
    net::DownloadLimits updateLimits = limits.update;
    const std::int64_t cap = UpdateByteCap(rec.FileSizeBytes);
    if (cap > 0 && (updateLimits.maxBytes == 0 || cap < updateLimits.maxBytes))
        updateLimits.maxBytes = cap;
    if (!FetchUpdate(rec, downloaded, hooks, updateLimits))
        return UpdateSaveResult::usDownloadFailed;

    const std::string title =
        "Select a folder to save " + DisplayText(FileNameFromUrl(rec.UpdateUrl, '/'));
    rec.SaveFolder = hooks.browseForFolder ? hooks.browseForFolder(title) : std::string();
    if (rec.SaveFolder.empty())
        return UpdateSaveResult::usNoFolder;
    // The file that the update replaces is kept one generation back, so the user can return
    // to it when the new release disappoints.
    const std::string saved = rec.SaveFolder + "/" + rec.UpdateFileName;
    const std::string previousName = rec.UpdateFileName + kPreviousSuffix;
    switch (platform::CopyFileKeepingOld(downloaded, saved, rec.SaveFolder + "/" + previousName)) {
    case platform::CopyResult::Failed:
        return UpdateSaveResult::usCopyFailed;
    case platform::CopyResult::Copied:
        break;
    case platform::CopyResult::CopiedKeepingOld:
        rec.PreviousFileName = previousName;
        break;
    }
    return UpdateSaveResult::usSaved;
}

} // namespace freshen
