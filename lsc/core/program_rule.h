#pragma once

#include <string>

namespace lsc {

/// The extension of a program text: from its last "." after the last "/" to the end; empty
/// when there is none.
std::string ProgramExtension(const std::string& program);

/// True when the program text names a batch file, which the editor can open and which takes
/// no parameters of its own: the extension is exactly ".bat", ".cmd" or ".sh" (in capitals
/// these do not count).
bool IsBatchProgram(const std::string& program);

/// `program` inside `folder`: a "/" is put between the two unless the folder already ends
/// with one, so an empty folder gives "/" followed by the program.
std::string InFolder(const std::string& folder, const std::string& program);

/// True when a file of exactly that name exists (not a directory; no wildcards).
bool FileExists(const std::string& path);

/// "Test execute" finds the program as typed, or else inside the default folder.
bool TestExecuteFindsProgram(const std::string& program, const std::string& defaultExecDir);

/// The stored name of the default editor, which stands for the desktop's text editor.
inline constexpr const char* kDesktopTextEditor = "notepad.exe";

/// The configured editor can be used when it names an existing file, or when it is exactly
/// the name that stands for the desktop's text editor.
bool EditorIsUsable(const std::string& editor);

} // namespace lsc
