/*
 * Compares a saved update with what the PAD file announced and turns the outcome into lines of
 * display text. CheckSavedUpdate digests the saved file first, because size and hash both come
 * from that one read; when the read fails, it returns with only the error and, if one was kept,
 * the line on the previous file. SizeLine and VersionWarning return an empty text when there is
 * nothing to tell.
 */
#include "freshen/core/download_checks.h"

#include "common/platform/version_info.h"
#include "freshen/core/file_digest.h"
#include "freshen/core/pad_reader.h"
#include "freshen/core/version_compare.h"

namespace freshen {
namespace {

std::string FourNumbers(const platform::FileVersion& version)
{
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "."
           + std::to_string(version[2]) + "." + std::to_string(version[3]);
}

} // namespace

std::string SizeLine(std::uint64_t size, std::optional<std::uint64_t> announced)
{
    if (!announced)
        return {};
    const std::string bytes = std::to_string(size) + " bytes";
    if (size == *announced)
        return "The downloaded file has " + bytes + ", the size that the PAD file announced.";
    // Not refused: PAD files often give a rounded size, or that of an earlier build.
    return "The downloaded file has " + bytes + "; the PAD file announced "
           + std::to_string(*announced) + " bytes.";
}

std::string VersionWarning(const std::string& fileVersion, const std::string& padVersion)
{
    if (fileVersion.empty() || fileVersion == "0.0.0.0"
        || CompareWithPublished(fileVersion, padVersion) == VersionOrder::Same)
        return {};
    return "The downloaded file reports version " + fileVersion + "; the PAD file announced "
           + DisplayText(padVersion) + ".";
}

DownloadChecks CheckSavedUpdate(const TIniRec& rec)
{
    DownloadChecks checks;
    if (!rec.PreviousFileName.empty())
        checks.previousLine =
            "The file that was there before is kept as " + DisplayText(rec.PreviousFileName) + ".";

    const std::string saved = rec.SaveFolder + "/" + rec.UpdateFileName;
    std::string error;
    const std::optional<FileDigest> digest = DigestFile(saved, error);
    if (!digest) {
        checks.readError = "The saved file could not be read back to check it: " + error + ".";
        return checks;
    }
    checks.sha256 = digest->sha256;
    checks.sizeLine = SizeLine(digest->size, rec.FileSizeBytes);
    // The test for a value must come before the dereference; without an announced size the result
    // is false, not a difference.
    checks.sizeDiffers = rec.FileSizeBytes && digest->size != *rec.FileSizeBytes;
    checks.versionWarning =
        VersionWarning(FourNumbers(platform::ReadFileVersionInfo(saved)), rec.PadVersion);
    return checks;
}

} // namespace freshen
