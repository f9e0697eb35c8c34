#include "common/ini/write_rules.h"

#include "common/ini/write_error.h"
#include "common/text/text.h"

namespace ini {

namespace {

bool HasLineBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Blanks at either end of a key are dropped when the file is read, so such a key would never
// be found again under the spelling it was written with.
bool HasOuterBlanks(std::string_view s)
{
    return !s.empty() && (text::IsBlank(s.front()) || text::IsBlank(s.back()));
}

// Why a write would break the file's structure or not read back, or empty when it is fine.
// Every section name the reader gives can be written back ("[a]b]", "[[x]]"): a profile that
// was listed and loaded must never fail to save.
std::string RefusalReason(std::string_view section, std::string_view key, std::string_view value)
{
    if (HasLineBreakOrNul(section))
        return "the section name \"" + std::string(section) + "\" is not allowed";
    if (text::Trim(section).empty())
        return "the section name is empty";
    if (key.empty())
        return "the key name is empty";
    // A key line that starts with ";" is a comment, and one that starts with "[" may read as
    // a header.
    if (HasLineBreakOrNul(key) || HasOuterBlanks(key) || key.front() == ';' || key.front() == '['
        || key.find('=') != std::string_view::npos)
        return "the key name \"" + std::string(key) + "\" is not allowed";
    if (HasLineBreakOrNul(value))
        return "the value of \"" + std::string(key) + "\" holds a line break or a NUL";
    return {};
}

constexpr std::size_t kAddedBytesAllowance = 64 * 1024;

} // namespace

void RefuseBreakingWrite(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view value)
{
    const std::string reason = RefusalReason(section, key, value);
    if (!reason.empty())
        throw WriteError("Unable to write to " + path + ": " + reason);
}

bool WorthKeeping(const IniDocument& document)
{
    return document.AddedBytes() <= document.OwnBytes() / 2 + kAddedBytesAllowance;
}

} // namespace ini
