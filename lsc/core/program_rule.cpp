/*
 * Judges program and editor paths by their text and by what is on disk, without keeping state; the
 * test-run and editor checks both rely on FileExists.
 */
#include "lsc/core/program_rule.h"

#include <filesystem>
#include <system_error>

namespace lsc {

std::string ProgramExtension(const std::string& program)
{
    const std::string::size_type dot = program.rfind('.');
    const std::string::size_type slash = program.rfind('/');
    // A dot before the last slash belongs to a folder, so "/opt/v1.2/run" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return program.substr(dot);
}

bool IsBatchProgram(const std::string& program)
{
    const std::string extension = ProgramExtension(program);
    return extension == ".bat" || extension == ".cmd" || extension == ".sh";
}

std::string InFolder(const std::string& folder, const std::string& program)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + program;
    return folder + "/" + program;
}

bool FileExists(const std::string& path)
{
    // With the error code, an unreadable path gives false instead of an exception; links are
    // followed, so one to a folder is refused.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool TestExecuteFindsProgram(const std::string& program, const std::string& defaultExecDir)
{
    // An empty program fails both looks, as the second path then names only the folder.
    return FileExists(program) || FileExists(InFolder(defaultExecDir, program));
}

bool EditorIsUsable(const std::string& editor)
{
    return FileExists(editor) || editor == kDesktopTextEditor;
}

} // namespace lsc
