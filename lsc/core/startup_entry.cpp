#include "lsc/core/startup_entry.h"

#include "common/ini/write_error.h"
#include "common/platform/file_content.h"
#include "common/platform/startup_entry.h"
#include "common/text/text.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace lsc {

namespace {

constexpr const char* kEntrySuffix = ".desktop";

std::string EntryFileName(const std::string& name)
{
    return name + kEntrySuffix;
}

// Every file of the autostart folder whose name is the entry's, ignoring letter case, as the
// registry matches its value names.
std::vector<std::string> MatchingEntries(const std::string& name)
{
    std::vector<std::string> paths;
    const std::string folder = platform::GetAutostartFolder();
    if (folder.empty())
        return paths;
    for (const std::string& file : platform::ListFolder(folder)) {
        if (text::EqualsIgnoreAsciiCase(file, EntryFileName(name)))
            paths.push_back(folder + "/" + file);
    }
    return paths;
}

// The general escapes of a string value of a desktop entry. They are undone before the Exec
// line is split into arguments, so they wrap the quoting of the arguments.
std::string EscapeStringValue(const std::string& value)
{
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The Exec value of the entry's "[Desktop Entry]" group, with its escapes as written.
std::optional<std::string> ExecValue(const std::string& content)
{
    bool inEntry = false;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string_view line(content.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.rfind('[', 0) == 0)
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.rfind("Exec", 0) == 0) {
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos
                && line.substr(4, equals - 4).find_first_not_of(' ') == std::string_view::npos)
                return std::string(text::Trim(line.substr(equals + 1)));
        }
        start = end + 1;
    }
    return std::nullopt;
}

// An entry that cannot be read, or whose program cannot be told, counts as one that starts it.
bool EntryProgramIsGone(const std::string& path)
{
    const std::optional<std::string> content = platform::ReadFileContent(path);
    const std::optional<std::string> exec = content ? ExecValue(*content) : std::nullopt;
    const std::optional<std::string> program = exec ? ExecLineProgram(*exec) : std::nullopt;
    return program && IsGoneProgram(*program);
}

} // namespace

void AddStartupEntry(const std::string& name, const std::string& command)
{
    const std::string folder = platform::GetAutostartFolder();
    if (folder.empty())
        throw ini::WriteError("Failed to set data for '" + name + "'");
    // An entry of the name in other letter case is replaced where it lies, so that one entry
    // remains, as the registry keeps one value of a name.
    const std::vector<std::string> existing = MatchingEntries(name);
    const std::string path =
        existing.empty() ? folder + "/" + EntryFileName(name) : existing.front();
    if (!platform::WriteFileAtomically(path, StartupEntryText(name, command)))
        throw ini::WriteError("Failed to set data for '" + name + "'");
}

bool StartupEntryProgramIsGone(const std::string& name)
{
    const std::vector<std::string> entries = MatchingEntries(name);
    return !entries.empty() && std::all_of(entries.begin(), entries.end(), EntryProgramIsGone);
}

bool HasStartupEntry(const std::string& name)
{
    return !MatchingEntries(name).empty();
}

void RemoveStartupEntry(const std::string& name)
{
    for (const std::string& path : MatchingEntries(name))
        platform::RemoveFile(path);
}

std::string StartupEntryCommand(const std::string& executablePath)
{
    const std::string command = QuoteExecArgument(executablePath) + " /execute";
    if (executablePath.find('%') == std::string::npos)
        return command;
    // GLib looks the program up before it expands "%%", so it finds no program of that name
    // and skips the whole entry. A program path with "%" therefore reaches the session through
    // the shell as an argument, where "%%" is expanded first; the shell is handed it in "$0"
    // and never reads it as script text.
    return "/bin/sh -c " + QuoteExecArgument("exec \"$0\" \"$@\"") + " " + command;
}

std::string QuoteExecArgument(const std::string& argument)
{
    // Inside double quotes these four characters take a backslash; a "%" would start a field
    // code anywhere on the line, so it is doubled.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

std::string StartupEntryText(const std::string& name, const std::string& command)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name="
           + EscapeStringValue(name)
           + "\n"
             "Comment=Scans the network neighbourhood at log-on\n"
             "Exec="
           + EscapeStringValue(command)
           + "\n"
             "Icon=lanscout\n"
             "Terminal=false\n";
}

} // namespace lsc
