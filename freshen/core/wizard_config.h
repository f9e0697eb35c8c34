#pragma once

#include "freshen/core/ini_rec.h"

#include <string>
#include <vector>

namespace freshen {

/// The one section of the wizard INI file that is read.
inline constexpr char kIniSection[] = "Freshen";
/// The application title: the wizard's caption and the title of its message boxes.
inline constexpr char kApplicationTitle[] = "Freshen";

/// The program's path with its extension replaced by ".ini", or ".ini" added when its name
/// has none (`/opt/x/freshen` gives `/opt/x/freshen.ini`); empty for an empty path.
std::string DefaultIniFile(const std::string& programPath);

/// The built-in PAD address on the maker's web site.
std::string DefaultPadFile();

/// Assigns AppName, Version, PadFile, Remarks and Silent from the "Freshen" section; a missing
/// key or an unreadable file empties the field (Silent: false).
void LoadWizardIni(TIniRec& rec, const std::string& path);

/// The file version as "major.minor.release", followed by ".build" when the build number is
/// not 0; only then VersionText becomes "major.minor.release (build N)". No version: "0.0.0".
std::string ReadFileVersion(TIniRec& rec, const std::string& path);

struct WizardConfig
{
    TIniRec rec;
    /// AppName, Version and PadFile are all set; without them the wizard ends at once.
    bool hasRequiredValues = false;
};

/// The wizard's configuration step: the INI file beside the program or the built-in defaults,
/// then the parameters in their order, then the version resolved against the current folder
/// and the program's folder.
WizardConfig ConfigureWizard(const std::vector<std::string>& parameters,
                             const std::string& programPath);

} // namespace freshen
