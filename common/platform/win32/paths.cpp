#include "common/platform/paths.h"

#include "common/platform/win32/win32_text.h"

#include <shlobj.h>
#include <vector>
#include <windows.h>

namespace platform {

std::string GetAppDataFolder()
{
    // The roaming folder follows the user from machine to machine, as the settings should.
    wchar_t* folder = nullptr;
    std::string result;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK)
        result = win32::ToLayerPath(win32::FromWide(folder));
    CoTaskMemFree(folder);
    while (result.size() > 3 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string GetTempFolder()
{
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    std::string folder = length > 0 && length < sizeof buffer ? std::string(buffer, length)
                                                              : std::string("C:/Windows/Temp/");
    folder = win32::ToLayerPath(folder);
    if (folder.back() != '/')
        folder += '/';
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
            return win32::ToLayerPath(std::string(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace platform
