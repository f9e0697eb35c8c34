// The program that a log-on entry starts, read from its command line by the rules of the
// desktop session (desktop entries) or of Windows (the Run key). Both readings are built on
// every system, so that both are tested anywhere; only what counts as a full path follows the
// system.

#include "common/platform/file_content.h"
#include "lsc/core/startup_entry.h"

#include <vector>

namespace lsc {

namespace {

// The general escapes of a string value of a desktop entry, undone before the Exec line is split.
std::string UnescapeStringValue(const std::string& value)
{
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            plain += ' ';
            break;
        case 'n':
            plain += '\n';
            break;
        case 't':
            plain += '\t';
            break;
        case 'r':
            plain += '\r';
            break;
        case '\\':
            plain += '\\';
            break;
        default:
            // Not an escape of the value: the quoting of the arguments reads it.
            plain += '\\';
            plain += value[i];
        }
    }
    return plain;
}

// The arguments of an Exec line: blanks part them outside double quotes, and inside them a
// backslash takes the next character as it is. "%%" stands for one "%".
std::vector<std::string> ExecArguments(const std::string& line)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size()) {
            current += line[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
            current += line[++i];
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

bool IsShell(const std::string& program)
{
    return program == "/bin/sh" || program == "sh";
}

} // namespace

std::optional<std::string> ExecLineProgram(const std::string& exec)
{
    const std::vector<std::string> arguments = ExecArguments(UnescapeStringValue(exec));
    if (arguments.empty() || arguments.front().empty())
        return std::nullopt;
    // The form that StartupEntryCommand gives a path with "%": the shell starts "$0".
    if (arguments.size() >= 4 && IsShell(arguments[0]) && arguments[1] == "-c"
        && arguments[2] == "exec \"$0\" \"$@\"")
        return arguments[3];
    return arguments.front();
}

std::optional<std::string> RunCommandProgram(const std::string& command)
{
    const std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::nullopt;
    std::string program;
    if (command[start] == '"') {
        const std::size_t end = command.find('"', start + 1);
        program = command.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    } else {
        program = command.substr(start, command.find_first_of(" \t", start) - start);
    }
    if (program.empty())
        return std::nullopt;
    return program;
}

bool IsGoneProgram(const std::string& program)
{
#ifdef _WIN32
    // A drive letter or a share: "C:\..." or "\\server\...", with either separator.
    const bool full =
        (program.size() > 2 && program[1] == ':' && (program[2] == '\\' || program[2] == '/'))
        || program.rfind("\\\\", 0) == 0 || program.rfind("//", 0) == 0;
#else
    const bool full = program.rfind('/', 0) == 0;
#endif
    return full && !platform::StampFile(program);
}

} // namespace lsc
