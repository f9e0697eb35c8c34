#include "common/platform/text_editor.h"

#include <filesystem>

namespace platform {

namespace {

// The editor that every Windows installation has, and the program's stored default.
constexpr const char* kNotepad = "notepad.exe";

std::string Quoted(const std::string& file)
{
    return "\"" + file + "\"";
}

} // namespace

// Windows associates by file extension, not by MIME type, so there is no answer to give.
std::string DefaultApplication(const std::string&)
{
    return {};
}

std::vector<std::string> TextEditorCommand(const std::string& file)
{
    return {kNotepad, file};
}

std::optional<LaunchResult> OpenInTextEditor(const std::string& file)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return OpenWithEditor(kNotepad, error ? file : absolute.string());
}

LaunchResult OpenWithEditor(const std::string& editor, const std::string& file)
{
    return ShellOpen(editor, Quoted(file), {}, ShowMode::Normal);
}

} // namespace platform
