#include "common/platform/logon_entry_text.h"

#include "common/text/text.h"

#include <string_view>
#include <vector>

namespace platform {

namespace {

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

std::string DesktopEntryText(const std::string& name, const std::string& command)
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

std::optional<std::string> DesktopEntryExecValue(const std::string& content)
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

} // namespace platform
