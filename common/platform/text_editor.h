#pragma once

#include "common/platform/launch.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

/// The desktop file ID (such as "org.gnome.TextEditor.desktop") of the default application for
/// `mimeType`, as `xdg-mime query default` finds it: the first installed entry of the
/// "Default Applications" in the mimeapps.list files (desktop-specific ones first, the user's
/// before the system's), then the legacy defaults.list, then the added associations and the
/// mimeinfo.cache of the application folders. Empty when there is none.
std::string DefaultApplication(const std::string& mimeType);

/// The command that opens `file` in the desktop's text editor, so that a script is edited and
/// never run: the default application for text/plain, started from its desktop entry with the
/// file as one argument; else $VISUAL or $EDITOR in a terminal emulator. Empty when none is
/// found.
std::vector<std::string> TextEditorCommand(const std::string& file);

/// Starts TextEditorCommand(file) detached, in the current folder. A relative `file` is made
/// absolute first, so that no name is taken for an option of the editor. Nothing when no
/// editor is found.
std::optional<LaunchResult> OpenInTextEditor(const std::string& file);

/// Starts the program `editor` as ShellOpen does, in the current folder, with `file` as its
/// one argument, blanks and quotes included.
LaunchResult OpenWithEditor(const std::string& editor, const std::string& file);

} // namespace platform
