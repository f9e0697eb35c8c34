#include "freshen/core/wizard_config.h"

#include "common/ini/ini_accessor.h"
#include "common/platform/files.h"
#include "common/platform/paths.h"
#include "common/platform/version_info.h"
#include "common/text/text.h"

#include <filesystem>

namespace freshen {
namespace {

bool HasSwitch(const std::string& parameter, std::string_view prefix)
{
    return text::StartsWithIgnoreAsciiCase(parameter, prefix);
}

// A relative name is looked up in the current folder first and read under its full name
// there; only then beside the program. A name found in neither place reads nothing.
void LoadNamedIni(TIniRec& rec, const std::string& programFolder)
{
    if (platform::FileMatchExists(rec.IniFile)) {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(rec.IniFile, error);
        LoadWizardIni(rec, error ? rec.IniFile : full.string());
    } else if (platform::FileMatchExists(programFolder + rec.IniFile)) {
        LoadWizardIni(rec, programFolder + rec.IniFile);
    }
}

// Each parameter is tested against every switch. The value is everything after the
// three-character prefix, exactly as it arrived: on POSIX the shell has already split the
// command line and removed its quotes, so the parameters are taken as they stand, with no
// splitting of our own.
void ApplyParameter(TIniRec& rec, const std::string& parameter, const std::string& programFolder)
{
    const auto value = [&] { return parameter.substr(3); };
    if (HasSwitch(parameter, "-f:")) {
        rec.IniFile = value();
        LoadNamedIni(rec, programFolder);
    }
    if (HasSwitch(parameter, "-a="))
        rec.AppName = value();
    if (HasSwitch(parameter, "-v="))
        rec.Version = value();
    if (HasSwitch(parameter, "-p="))
        rec.PadFile = value();
    if (HasSwitch(parameter, "-r="))
        rec.Remarks = value();
    if (HasSwitch(parameter, "-s"))
        rec.Silent = true;
}

// A Version that names a file becomes that file's version; any other text is taken as the
// version itself.
void ResolveVersion(TIniRec& rec, const std::string& programFolder)
{
    const std::string name = rec.Version;
    if (platform::FileMatchExists(name))
        rec.Version = ReadFileVersion(rec, name);
    else if (platform::FileMatchExists(programFolder + name))
        rec.Version = ReadFileVersion(rec, programFolder + name);
}

} // namespace

std::string DefaultIniFile(const std::string& programPath)
{
    if (programPath.empty())
        return {};
    const std::size_t nameStart = programPath.find_last_of('/') + 1;
    const std::size_t dot = programPath.find_last_of('.');
    if (dot != std::string::npos && dot >= nameStart)
        return programPath.substr(0, dot) + ".ini";
    return programPath + ".ini";
}

std::string DefaultPadFile()
{
    return "http://" MAKER_HOST "/freshen/freshen.xml";
}

void LoadWizardIni(TIniRec& rec, const std::string& path)
{
    const ini::IniAccessor ini(path);
    rec.AppName = ini.ReadString(kIniSection, "AppName", "");
    rec.Version = ini.ReadString(kIniSection, "Version", "");
    rec.PadFile = ini.ReadString(kIniSection, "PadFile", "");
    rec.Remarks = ini.ReadString(kIniSection, "Remarks", "");
    // Read as a number, so "0x10" is silent and a word such as "true" is not.
    rec.Silent = ini.ReadInteger(kIniSection, "Silent", 0) != 0;
}

std::string ReadFileVersion(TIniRec& rec, const std::string& path)
{
    const platform::FileVersion v = platform::ReadFileVersionInfo(path);
    std::string version =
        std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
    if (v[3] != 0) {
        rec.VersionText = version + " (build " + std::to_string(v[3]) + ")";
        version.append(".").append(std::to_string(v[3]));
    }
    return version;
}

WizardConfig ConfigureWizard(const std::vector<std::string>& parameters,
                             const std::string& programPath)
{
    WizardConfig config;
    TIniRec& rec = config.rec;
    const std::string programFolder = platform::FolderOf(programPath);
    const std::string besideProgram = DefaultIniFile(programPath);
    if (platform::FileMatchExists(besideProgram)) {
        LoadWizardIni(rec, besideProgram);
    } else if (parameters.empty()) {
        // With these defaults the wizard checks for a newer release of itself.
        rec.AppName = "Freshen";
        rec.Version = programPath;
        rec.PadFile = DefaultPadFile();
        rec.Remarks.clear();
    }
    for (const std::string& parameter : parameters)
        ApplyParameter(rec, parameter, programFolder);
    ResolveVersion(rec, programFolder);
    config.hasRequiredValues = !rec.AppName.empty() && !rec.Version.empty() && !rec.PadFile.empty();
    return config;
}

} // namespace freshen
