#pragma once

#include "common/net/download.h"
#include "freshen/core/ini_rec.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace freshen {

/// The PAD file that the connection check downloads into TempFolder.
inline constexpr char kPadFileName[] = "freshen.xml";
/// The target of a download that names none (the connection probes), in TempFolder.
inline constexpr char kDefaultDownloadName[] = "freshen.tmp";
/// Added to the update's file name for the file that a save replaced.
inline constexpr char kPreviousSuffix[] = ".previous";

/// TempFolder + "freshen.xml".
std::string PadFilePath(const TIniRec& rec);

/// "http://" SOFTWARE_ARCHIVE_HOST "/robots.txt": a public site that tells a computer with
/// Internet access from one without, when the PAD file could not be fetched.
std::string ArchiveProbeUrl();
/// "http://" MAKER_HOST "/robots.txt", the maker's own site, tried last.
std::string MakerProbeUrl();
/// ArchiveProbeUrl and MakerProbeUrl, in the order that CheckConnection tries them.
std::vector<std::string> ProbeUrls();

/// Bounds on the transfers. The PAD file and the probes are small and must not hang a silent
/// check on a server that trickles or never ends; the update may be large, so only a stall
/// ends it. Tests pass shorter bounds.
struct TransferLimits
{
    /// The PAD file and the connection probes: 30 s in all, at most 1 MiB.
    net::DownloadLimits small{.connectTime = std::chrono::seconds{30},
                              .stallTime = std::chrono::seconds{30},
                              .totalTime = std::chrono::seconds{30},
                              .maxBytes = 1024 * 1024};
    /// The update: no cap on time or size, but 60 s without a byte ends it.
    net::DownloadLimits update{.connectTime = std::chrono::seconds{30},
                               .stallTime = std::chrono::seconds{60},
                               .totalTime = std::chrono::seconds{0},
                               .maxBytes = 0};
};

/// What the transfers need from the window. Every member may be empty; then that part is
/// skipped (a DownloadUpdate without browseForFolder gets no folder: usNoFolder).
struct TransferHooks
{
    /// Lets the window handle pending events: repaint, and react to a click on Cancel, which
    /// sets TIniRec::Cancelled. Called before every transfer and from the progress handler.
    std::function<void()> processEvents;
    /// The update's transfer begins: disable "Next >" (Button2) and show ProgressBar1.
    std::function<void()> transferStarted;
    /// The update's transfer has ended, whatever its outcome, before the folder is asked for:
    /// hide ProgressBar1 and enable "Next >" again.
    std::function<void()> transferEnded;
    /// ProgressBar1: bytes received so far and the size that the server announced (0 when it
    /// announced none). Called several times a second while a transfer with progress runs.
    std::function<void(std::int64_t received, std::int64_t total)> progress;
    /// Asks the user for the folder to save the update in, with `title` (UTF-8 display text)
    /// as the picker's title; the window calls ui::BrowseForFolder(window, title,
    /// ui::kOnlyFileSystemFolders). Returns the folder, empty when the user cancelled.
    std::function<std::string(const std::string& title)> browseForFolder;
};

/// Downloads `address` (http or https only) into `target`, or into TempFolder +
/// "freshen.tmp" when `target` is empty. An existing target file is deleted first, so a file
/// left by an earlier run cannot pass for a new download; a failed transfer leaves no target
/// at all. With `withProgress`, hooks.progress and hooks.processEvents run during the
/// transfer, and it is cancelled within a fraction of a second once rec.Cancelled is set.
/// True when the whole file arrived within `limits`. A transfer that was cut at
/// limits.maxBytes is false here too; `reachedIsEnough` makes it true instead (the address
/// answered, which is all a connection probe asks). Fails at once when rec.TempFolder is
/// empty, so nothing is ever written relative to the current folder. Throws ini::WriteError
/// ("Unable to write to <file>") when the data cannot be stored, so a full or read-only
/// folder is never taken for a missing connection or a missing file.
bool DownloadUrl(TIniRec& rec, const std::string& address, const std::string& target,
                 bool withProgress, const TransferHooks& hooks, const net::DownloadLimits& limits,
                 bool reachedIsEnough = false);

/// DownloadPadFile: fetches the PAD file (rec.PadFile) into PadFilePath(rec); true when the
/// whole file arrived within limits.small. Throws ini::WriteError, as DownloadUrl.
bool DownloadPadFile(TIniRec& rec, const TransferHooks& hooks, const TransferLimits& limits = {});

/// Tries the `probeUrls` in their order (tests give addresses of their own); true when one of
/// them answered, even with more than limits.small lets through. Throws ini::WriteError, as
/// DownloadUrl.
bool ProbeConnection(TIniRec& rec, const TransferHooks& hooks, const TransferLimits& limits = {},
                     const std::vector<std::string>& probeUrls = ProbeUrls());

/// The connection check: DownloadPadFile, and only when that fails ProbeConnection, so a
/// reachable PAD file costs one request and no probe. True when connected; the PAD file then
/// lies in TempFolder exactly when its own download succeeded. rec.Cancelled is not consulted.
bool CheckConnection(TIniRec& rec, const TransferHooks& hooks, const TransferLimits& limits = {},
                     const std::vector<std::string>& probeUrls = ProbeUrls());

enum class UpdateSaveResult
{
    usSaved,
    usDownloadFailed,
    usNoFolder,
    usCopyFailed,
};

/// The most bytes the update may have when the PAD file announced `announced` bytes: four times
/// that and 16 MiB more, so a file that grew since the PAD file was written still arrives, yet
/// a server that streams without end, or far beyond what was announced, fills neither the disk
/// nor the time. No cap (0) when nothing, or 0, was announced.
std::int64_t UpdateByteCap(std::optional<std::uint64_t> announced);

/// Downloads rec.UpdateUrl into TempFolder + UpdateFileName with progress (between
/// hooks.transferStarted and hooks.transferEnded), asks for a folder (the title is
/// "Select a folder to save " + the file name) into rec.SaveFolder, and saves the file there
/// as SaveFolder + "/" + UpdateFileName. An existing file of that name is kept as
/// UpdateFileName + ".previous" (replacing an older one), named in rec.PreviousFileName. The
/// copy is written under a temporary name in that folder and then renamed into place, so a
/// failed copy or rename keeps the old file where it was (usCopyFailed). An UpdateFileName that is
/// not a plain file name (IsPlainFileName) fails the download before anything is fetched. Every
/// call downloads anew. When the PAD file announced the size (FileSizeBytes), a body beyond
/// UpdateByteCap of it fails the download. Throws ini::WriteError, as DownloadUrl, when the
/// download cannot be stored in TempFolder; hooks.transferEnded has run by then.
UpdateSaveResult DownloadUpdate(TIniRec& rec, const TransferHooks& hooks,
                                const TransferLimits& limits = {});

} // namespace freshen
