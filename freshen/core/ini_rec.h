#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace freshen {

/// The wizard's one record: its configuration, what the PAD file gives, the temporary and save
/// folders and the Cancelled flag.
struct TIniRec
{
    std::string IniFile;
    std::string AppName;
    std::string PadFile;
    /// A version text, or the name of a file whose version resource gives it; after the
    /// configuration step always the version text.
    std::string Version;
    std::string Remarks;
    bool Silent = false;
    bool Cancelled = false;
    std::string VersionText;
    std::string PadVersion;
    std::string PadText;
    std::string InfoUrl;
    std::string UpdateUrl;
    std::string CompanyUrl;
    std::string SupportEmail;
    std::string TempFolder;
    std::string UpdateFileName;
    /// The size of the update that the PAD file announces (File_Size_Bytes); none when it
    /// gives no number of bytes.
    std::optional<std::uint64_t> FileSizeBytes;
    std::string SaveFolder;
    /// The name in SaveFolder under which the save kept the file that the update replaced;
    /// empty when the folder held none.
    std::string PreviousFileName;
};

} // namespace freshen
