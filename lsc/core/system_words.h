#pragma once

#include <string>

namespace lsc {

/// The texts of the windows that name the operating system or its kinds of files. The Windows
/// build shows the original's texts; elsewhere the same is said in that system's terms, so that
/// a Linux user does not read of Windows start-ups and ".exe" files.
struct SystemWords
{
    /// The caption of the settings page's log-on option.
    const char* loadWithWindows;
    /// The file dialog's filter for the profile's program.
    const char* programFilter;
    /// The file dialog's filter for the default editor.
    const char* editorFilter;
    /// What the settings page shows, greyed in the empty editor edit, for the stored name that
    /// stands for the desktop's text editor; null where that name is shown as it is stored.
    const char* desktopEditor;
};

inline constexpr SystemWords kWindowsWords{
    "Execute at Windows start-up.",
    "Batch and executable files (*.bat,*.cmd,*.exe)|*.bat;*.cmd;*.exe|All files|*.*",
    "Executable files (*.exe)|*.exe|All files|*.*",
    nullptr,
};

// A batch file is also a shell script here, and programs have no suffix ("*.", as Windows' file
// dialogs write it).
inline constexpr SystemWords kLinuxWords{
    "Execute at log-on.",
    "Batch files and programs (*.sh,*.bat,*.cmd, no suffix)|*.sh;*.bat;*.cmd;*.|All files|*.*",
    "Programs (no suffix)|*.|All files|*.*",
    "the desktop's text editor",
};

/// The words of the system this program was built for.
const SystemWords& Words();

/// The default editor as the settings page shows it: empty, so that `desktopEditor` shows in
/// its place, for the name that stands for the desktop's text editor; else as stored.
std::string EditorToScreen(const SystemWords& words, const std::string& stored);
/// The default editor as it is stored from what the settings page shows: an empty edit stands
/// for the desktop's text editor where the page shows that name so; else the text as it is.
std::string EditorFromScreen(const SystemWords& words, const std::string& shown);

} // namespace lsc
