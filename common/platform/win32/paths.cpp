#include "common/platform/paths.h"

#include "common/platform/win32/win32_text.h"

#include <cstdlib>
#include <cstring>
#include <shlobj.h>
#include <vector>
#include <windows.h>

namespace platform {

// Paths are given as the system gives them, with "\"; the callers join names to them with "/",
// which every Windows file function takes as well. %APPDATA% names the same folder; set to an
// absolute path, it moves the data as XDG_CONFIG_HOME does on the other platforms (tests give
// each run a folder of its own so).
std::string GetAppDataFolder()
{
    std::string result;
    if (const char* variable = std::getenv("APPDATA");
        variable && std::strlen(variable) > 2 && variable[1] == ':'
        && (variable[2] == '\\' || variable[2] == '/'))
        result = variable;
    // The roaming folder follows the user from machine to machine, as the settings should.
    wchar_t* folder = nullptr;
    if (result.empty()
        && SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK)
        result = win32::FromWide(folder);
    CoTaskMemFree(folder);
    while (result.size() > 3 && (result.back() == '/' || result.back() == '\\'))
        result.pop_back();
    return result;
}

std::string GetTempFolder()
{
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    std::string folder = length > 0 && length < sizeof buffer ? std::string(buffer, length)
                                                              : std::string("C:/Windows/Temp/");
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '\\';
    return folder;
}

std::string GetExecutablePath()
{
    // A result that fills the buffer may have been cut, so the buffer grows until it fits.
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFileName(const std::string& name)
{
    return name + ".exe";
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace platform
