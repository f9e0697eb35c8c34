#include "common/platform/text_editor.h"

#include "common/platform/file_content.h"
#include "common/platform/paths.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

using Group = std::map<std::string, std::string>;

constexpr const char* kTextMimeType = "text/plain";

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, separator);) {
        if (!piece.empty())
            pieces.push_back(piece);
    }
    return pieces;
}

// The base-directory rules: a variable that is unset, empty or relative is ignored.
std::string BaseFolder(const char* variable, const std::string& fallback)
{
    const std::string value = EnvValue(variable);
    return !value.empty() && value.front() == '/' ? value : fallback;
}

std::vector<std::string> BaseFolders(const char* variable, const std::string& fallback)
{
    std::vector<std::string> folders;
    for (const std::string& folder : Split(BaseFolder(variable, fallback), ':')) {
        if (folder.front() == '/')
            folders.push_back(folder);
    }
    return folders;
}

std::string HomeFolder()
{
    std::string home = EnvValue("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    }
    return home;
}

std::string DataHome()
{
    return BaseFolder("XDG_DATA_HOME", HomeFolder() + "/.local/share");
}

// The user's application folder first, then the system's, as the desktop searches them.
std::vector<std::string> ApplicationFolders()
{
    std::vector<std::string> folders = {DataHome() + "/applications"};
    for (const std::string& folder : BaseFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders.push_back(folder + "/applications");
    return folders;
}

// The desktops named by XDG_CURRENT_DESKTOP in lower case, as the desktop-specific
// "<desktop>-mimeapps.list" files are named.
std::vector<std::string> CurrentDesktops()
{
    std::vector<std::string> desktops = Split(EnvValue("XDG_CURRENT_DESKTOP"), ':');
    for (std::string& desktop : desktops) {
        for (char& c : desktop)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return desktops;
}

// Every mimeapps.list in the order of precedence: the configuration folders before the
// application folders, the user's before the system's, and in each folder the files of the
// current desktops before the common one.
std::vector<std::string> MimeAppsLists()
{
    std::vector<std::string> folders = {GetAppDataFolder()};
    for (const std::string& folder : BaseFolders("XDG_CONFIG_DIRS", "/etc/xdg"))
        folders.push_back(folder);
    for (const std::string& folder : ApplicationFolders())
        folders.push_back(folder);

    std::vector<std::string> lists;
    const std::vector<std::string> desktops = CurrentDesktops();
    for (const std::string& folder : folders) {
        for (const std::string& desktop : desktops)
            lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        lists.push_back(folder + "/mimeapps.list");
    }
    return lists;
}

std::string TrimBlanks(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// One group of a desktop-entry style key file (desktop entries, mimeapps.list, the MIME
// cache); empty when the file or the group is missing. Names match exactly; the first key
// of a name wins. Only regular files are read, so a FIFO in their place cannot block us.
Group ReadGroup(const std::string& path, const std::string& name)
{
    Group group;
    const std::optional<std::string> content = ReadFileContent(path);
    if (!content)
        return group;
    std::istringstream in(*content);
    bool inGroup = false;
    bool seen = false;
    for (std::string line; std::getline(in, line);) {
        line = TrimBlanks(line);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Only the first group of the name counts.
            if (inGroup)
                break;
            inGroup = !seen && line == "[" + name + "]";
            seen = seen || inGroup;
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        group.emplace(TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1)));
    }
    return group;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A desktop file ID names the entry's path below an application folder with "/" written as
// "-", so "kde-kwrite.desktop" may also be "kde/kwrite.desktop".
std::string FindInFolder(const std::string& folder, const std::string& id)
{
    if (IsRegularFile(folder + "/" + id))
        return folder + "/" + id;
    for (auto dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
        const std::string sub = folder + "/" + id.substr(0, dash);
        std::error_code ec;
        if (std::filesystem::is_directory(sub, ec)) {
            if (std::string found = FindInFolder(sub, id.substr(dash + 1)); !found.empty())
                return found;
        }
    }
    return {};
}

std::string FindDesktopFile(const std::string& id)
{
    // An ID is a plain name; anything that could climb out of the folders is no ID.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..")
        return {};
    for (const std::string& folder : ApplicationFolders()) {
        if (std::string found = FindInFolder(folder, id); !found.empty())
            return found;
    }
    return {};
}

// The escapes of a desktop entry's string values.
std::string Unescape(const std::string& value)
{
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        default:
            result += next;
            break;
        }
    }
    return result;
}

// The words of an Exec value: blanks separate them, double quotes group them, and inside the
// quotes a backslash makes the next '"', '`', '$' or '\' an ordinary character.
std::vector<std::string> ExecWords(const std::string& exec)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '"') {
            inWord = true;
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size()
                    && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos)
                    ++i;
                word += exec[i];
            }
        } else {
            inWord = true;
            word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

struct DesktopEntry
{
    std::string path;
    Group keys;
};

std::string Value(const DesktopEntry& entry, const std::string& key)
{
    const auto found = entry.keys.find(key);
    return found == entry.keys.end() ? std::string() : found->second;
}

// The Exec words with the field codes put in: the file for %f, %F, %u and %U (a local path is
// a valid URL argument too), the icon, name and entry location for %i, %c and %k, "%" for %%;
// the deprecated codes are dropped. An entry without a file code gets the file at the end.
std::vector<std::string> ExpandFieldCodes(const std::vector<std::string>& words,
                                          const DesktopEntry& entry, const std::string& file)
{
    std::vector<std::string> command;
    bool fileGiven = false;
    for (const std::string& word : words) {
        if (word == "%i") {
            if (const std::string icon = Value(entry, "Icon"); !icon.empty())
                command.insert(command.end(), {"--icon", icon});
            continue;
        }
        std::string expanded;
        bool onlyDropped = word.size() == 2 && word.front() == '%';
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || i + 1 == word.size()) {
                expanded += word[i];
                continue;
            }
            switch (word[++i]) {
            case 'f':
            case 'F':
            case 'u':
            case 'U':
                expanded += file;
                fileGiven = true;
                onlyDropped = false;
                break;
            case 'c':
                expanded += Value(entry, "Name");
                onlyDropped = false;
                break;
            case 'k':
                expanded += entry.path;
                onlyDropped = false;
                break;
            case '%':
                expanded += '%';
                onlyDropped = false;
                break;
            default:
                break;
            }
        }
        if (!onlyDropped)
            command.push_back(expanded);
    }
    if (!fileGiven)
        command.push_back(file);
    return command;
}

// The command of an installed application entry, or nothing when the entry is hidden, not an
// application, or its program (or its TryExec) cannot be found.
std::optional<std::vector<std::string>> EntryCommand(const std::string& id, const std::string& file)
{
    DesktopEntry entry;
    entry.path = FindDesktopFile(id);
    if (entry.path.empty())
        return std::nullopt;
    entry.keys = ReadGroup(entry.path, "Desktop Entry");
    const std::string type = Value(entry, "Type");
    if (Value(entry, "Hidden") == "true" || (!type.empty() && type != "Application"))
        return std::nullopt;
    if (const std::string tryExec = Unescape(Value(entry, "TryExec"));
        !tryExec.empty() && FindProgram(tryExec).empty())
        return std::nullopt;
    std::vector<std::string> words = ExecWords(Unescape(Value(entry, "Exec")));
    if (words.empty())
        return std::nullopt;
    words.front() = FindProgram(words.front());
    if (words.front().empty())
        return std::nullopt;
    std::vector<std::string> command = ExpandFieldCodes(words, entry, file);
    if (Value(entry, "Terminal") == "true") {
        const std::string terminal = FindTerminalEmulator();
        if (terminal.empty())
            return std::nullopt;
        command.insert(command.begin(), {terminal, "-e"});
    }
    return command;
}

// The first desktop ID of a ";" list whose application is installed.
std::string FirstInstalled(const Group& group, const std::string& mimeType)
{
    const auto found = group.find(mimeType);
    if (found == group.end())
        return {};
    for (const std::string& id : Split(found->second, ';')) {
        if (EntryCommand(id, "").has_value())
            return id;
    }
    return {};
}

std::string FirstInstalledIn(const std::vector<std::string>& files, const std::string& group,
                             const std::string& mimeType)
{
    for (const std::string& file : files) {
        if (std::string id = FirstInstalled(ReadGroup(file, group), mimeType); !id.empty())
            return id;
    }
    return {};
}

std::vector<std::string> InApplicationFolders(const std::string& name)
{
    std::vector<std::string> files;
    for (const std::string& folder : ApplicationFolders())
        files.push_back(folder + "/" + name);
    return files;
}

// The user's own terminal editor: VISUAL before EDITOR, as is the custom. Its value is a
// command line of the user's that the shell reads; the file reaches it as "$1", so the
// file's name is never read as shell code.
std::vector<std::string> TerminalEditorCommand(const std::string& file)
{
    std::string editor = EnvValue("VISUAL");
    if (editor.empty())
        editor = EnvValue("EDITOR");
    const std::string terminal = FindTerminalEmulator();
    if (editor.empty() || terminal.empty())
        return {};
    return {terminal, "-e", "/bin/sh", "-c", editor + " \"$1\"", "sh", file};
}

// Words that the launcher's shell-style splitting gives back unchanged: each one in single
// quotes, a single quote written as '\''.
std::string QuoteWords(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        line += '\'';
        for (const char c : word)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

} // namespace

std::string DefaultApplication(const std::string& mimeType)
{
    if (std::string id = FirstInstalledIn(MimeAppsLists(), "Default Applications", mimeType);
        !id.empty())
        return id;
    if (std::string id = FirstInstalledIn(InApplicationFolders("defaults.list"),
                                          "Default Applications", mimeType);
        !id.empty())
        return id;
    if (std::string id = FirstInstalledIn(MimeAppsLists(), "Added Associations", mimeType);
        !id.empty())
        return id;
    return FirstInstalledIn(InApplicationFolders("mimeinfo.cache"), "MIME Cache", mimeType);
}

std::vector<std::string> TextEditorCommand(const std::string& file)
{
    if (const std::string id = DefaultApplication(kTextMimeType); !id.empty()) {
        if (auto command = EntryCommand(id, file))
            return *command;
    }
    return TerminalEditorCommand(file);
}

std::optional<LaunchResult> OpenInTextEditor(const std::string& file)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    const std::vector<std::string> command = TextEditorCommand(ec ? file : absolute.string());
    if (command.empty())
        return std::nullopt;
    // Hidden only keeps the editor's chatter off our streams; its window shows as always.
    // The first word is a program found on the search path, so the launcher starts it
    // directly with the other words as its arguments.
    return ShellOpen(command.front(),
                     QuoteWords(std::vector<std::string>(command.begin() + 1, command.end())), "",
                     ShowMode::Hidden);
}

LaunchResult OpenWithEditor(const std::string& editor, const std::string& file)
{
    return ShellOpen(editor, QuoteWords({file}), "", ShowMode::Normal);
}

} // namespace platform
