#include "common/platform/logon_entry.h"

#include "common/platform/file_content.h"
#include "common/platform/logon_entry_text.h"
#include "common/platform/startup_entry.h"
#include "common/text/text.h"

namespace platform {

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
    const std::string folder = GetAutostartFolder();
    if (folder.empty())
        return paths;
    for (const std::string& file : ListFolder(folder)) {
        if (text::EqualsIgnoreAsciiCase(file, EntryFileName(name)))
            paths.push_back(folder + "/" + file);
    }
    return paths;
}

} // namespace

bool SetLogonEntry(const std::string& name, const std::string& command)
{
    const std::string folder = GetAutostartFolder();
    if (folder.empty())
        return false;
    // An entry of the name in other letter case is replaced where it lies, so that one entry
    // remains, as the registry keeps one value of a name.
    const std::vector<std::string> existing = MatchingEntries(name);
    const std::string path =
        existing.empty() ? folder + "/" + EntryFileName(name) : existing.front();
    return WriteFileAtomically(path, DesktopEntryText(name, command));
}

std::vector<std::optional<std::string>> LogonEntryPrograms(const std::string& name)
{
    std::vector<std::optional<std::string>> programs;
    for (const std::string& path : MatchingEntries(name)) {
        const std::optional<std::string> content = ReadFileContent(path);
        const std::optional<std::string> exec =
            content ? DesktopEntryExecValue(*content) : std::nullopt;
        programs.push_back(exec ? ExecLineProgram(*exec) : std::nullopt);
    }
    return programs;
}

bool HasLogonEntry(const std::string& name)
{
    return !MatchingEntries(name).empty();
}

void RemoveLogonEntry(const std::string& name)
{
    for (const std::string& path : MatchingEntries(name))
        RemoveFile(path);
}

std::string LogonEntryCommand(const std::string& executablePath)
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

bool IsGoneProgram(const std::string& program)
{
    return program.rfind('/', 0) == 0 && !StampFile(program);
}

} // namespace platform
