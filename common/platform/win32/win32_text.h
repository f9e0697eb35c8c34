#pragma once

// Small helpers that every Windows implementation of the platform layer shares: the path
// convention of the layer and the system's message texts. Only win32/ files include this.

#include <string>

namespace platform::win32 {

/// The layer's paths use "/", which every Windows file function takes as well as "\"; paths
/// that come from the system are given back in that form, so the core's rules about the last
/// "/" hold on both platforms.
std::string ToLayerPath(std::string path);

/// The same path with "\" only, for the programs that read their arguments themselves
/// (cmd.exe for a batch file, the shell's verbs).
std::string ToNativePath(std::string path);

/// A wide string from the system in the ANSI code page, which all our "A" calls use.
std::string FromWide(const wchar_t* text);

/// The system's message text for a GetLastError() value, without trailing blanks, line ends
/// or ".".
std::string SystemMessage(unsigned long error);

} // namespace platform::win32
