#include "common/platform/launch.h"

#include "common/platform/win32/win32_text.h"

// shellapi.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace platform {

// The shell decides what "open" means for the file: a program is started, a batch file runs in
// cmd.exe, a document or a web address goes to its registered application. The parameters go
// to the program as one text, which it splits itself.
LaunchResult ShellOpen(const std::string& file, const std::string& parameters,
                       const std::string& directory, ShowMode show)
{
    const bool isAddress = file.find("://") != std::string::npos || file.starts_with("mailto:");
    const std::string target = isAddress ? file : win32::ToNativePath(file);
    const std::string folder = win32::ToNativePath(directory);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // No error box of the shell's own: the caller reports the failure.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = "open";
    info.lpFile = target.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = show == ShowMode::Hidden ? SW_HIDE : SW_SHOWNORMAL;
    if (ShellExecuteExA(&info))
        return {true, 0, {}};
    const DWORD error = GetLastError();
    return {false, static_cast<int>(error), ErrorMessage(static_cast<int>(error))};
}

std::string FindProgram(const std::string& name)
{
    if (name.empty())
        return {};
    char buffer[MAX_PATH];
    const DWORD length = SearchPathA(nullptr, name.c_str(), ".exe", sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer)
        return {};
    return std::string(buffer, length);
}

// A console program gets a console window of its own from the system; no emulator is needed.
std::string FindTerminalEmulator()
{
    return {};
}

std::string ErrorMessage(int error)
{
    return win32::SystemMessage(static_cast<unsigned long>(error));
}

} // namespace platform
