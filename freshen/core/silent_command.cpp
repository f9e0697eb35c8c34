/*
 * Builds two texts for the command line: a silent command that repeats a run's check, and the
 * message for a run that lacks a needed value. SilentCommand starts from the given parameters or,
 * without any, from three switches made out of the record, drops the silent switches and passes
 * each remaining word through DisplayText and then ShellWord.
 */
#include "freshen/core/silent_command.h"

#include "freshen/core/pad_reader.h"

#include <algorithm>

namespace freshen {

namespace {

// Quoted for a POSIX shell when it holds anything beyond the characters that a shell leaves
// as they are.
std::string ShellWord(const std::string& word)
{
    // An empty word is not plain: unquoted it would vanish from the command, so it becomes ''.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || std::string_view("-_./:=,+@%").find(c) != std::string_view::npos;
    });
    if (plain)
        return word;
    std::string quoted = "'";
    for (const char c : word) {
        // A POSIX shell has no escape inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

std::string SilentCommand(const std::vector<std::string>& parameters, const TIniRec& rec)
{
    std::vector<std::string> words = parameters;
    if (words.empty())
        words = {"-a=" + rec.AppName, "-v=" + rec.Version, "-p=" + rec.PadFile};
    std::string command = "freshen -s";
    for (const std::string& word : words) {
        // Every parameter that starts with -s is the silent switch, which leads the command.
        if (word.size() < 2 || word[0] != '-' || (word[1] != 's' && word[1] != 'S'))
            command.append(" ").append(ShellWord(DisplayText(word)));
    }
    return command;
}

std::string NothingToCheckMessage(const TIniRec& rec)
{
    std::vector<std::string> missing;
    if (rec.AppName.empty())
        missing.push_back("program name (-a=)");
    if (rec.Version.empty())
        missing.push_back("version (-v=)");
    if (rec.PadFile.empty())
        missing.push_back("PAD address (-p=)");
    std::string list;
    // Three missing values read "a, b or c", two read "a or b", and one stands alone.
    for (std::size_t i = 0; i < missing.size(); ++i)
        list += (i == 0 ? "" : i + 1 == missing.size() ? " or " : ", ") + missing[i];
    return "freshen: nothing to check: no " + list
           + "; with any switch the built-in defaults do not apply, so give all three, as in "
             "freshen -s -a=NAME -v=VERSION -p=ADDRESS";
}

} // namespace freshen
