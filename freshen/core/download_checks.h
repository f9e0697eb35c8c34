#pragma once

#include "freshen/core/ini_rec.h"

#include <cstdint>
#include <optional>
#include <string>

namespace freshen {

/// What the finish page tells about a saved update, each as one line of display text (UTF-8);
/// an empty member is not shown.
struct DownloadChecks
{
    /// The size found against the size that the PAD file announced: one line when they agree,
    /// a warning with both sizes when not; empty when the PAD file announced none.
    std::string sizeLine;
    bool sizeDiffers = false;
    /// Set when the file's version resource gives another version than the PAD file; empty
    /// when they agree or when the file has no version resource (an archive, a script).
    std::string versionWarning;
    /// The SHA-256 of the saved file, for the user to compare with one the maker publishes.
    std::string sha256;
    /// Names the file that the update replaced, when one was kept.
    std::string previousLine;
    /// Why the saved file could not be read back; the size, version and digest are then
    /// unknown.
    std::string readError;
    friend bool operator==(const DownloadChecks&, const DownloadChecks&) = default;
};

/// The line on the downloaded file's `size` against the `announced` size.
std::string SizeLine(std::uint64_t size, std::optional<std::uint64_t> announced);

/// The warning when the file's version (four numbers as "1.2.0.0") is not the published one
/// by the tokens of the published version, so a file 1.2.0.0 agrees with a PAD file's 1.2.
/// Empty when they agree or when the file has no version (0.0.0.0).
std::string VersionWarning(const std::string& fileVersion, const std::string& padVersion);

/// Checks the update saved as rec.SaveFolder + "/" + rec.UpdateFileName against what the
/// PAD file announced (FileSizeBytes, PadVersion), and names rec.PreviousFileName.
DownloadChecks CheckSavedUpdate(const TIniRec& rec);

} // namespace freshen
