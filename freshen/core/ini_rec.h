#pragma once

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
    std::string SaveFolder;
};

} // namespace freshen
