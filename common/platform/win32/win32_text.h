#pragma once

// Small helpers that every Windows implementation of the platform layer shares: the path
// convention of the layer and the system's message texts. Only win32/ files include this.

#include <string>

namespace platform::win32 {

/// A path with "\" only, where the callers may have joined names with "/", for the programs that
/// read their arguments themselves (cmd.exe for a batch file, the shell's verbs).
std::string ToNativePath(std::string path);

/// A wide string from the system in the ANSI code page, which all our "A" calls use.
std::string FromWide(const wchar_t* text);

/// The system's message text for a GetLastError() value, without trailing blanks, line ends
/// or ".".
std::string SystemMessage(unsigned long error);

} // namespace platform::win32
