// Writes fuzzed values under fuzzed names into a fuzzed INI file. What is written must read
// back the same, apart from the documented rules (blanks at a value's ends are dropped, a
// value is cut at 2047 characters), both from the edited document and from its text read
// afresh; and every byte outside the one line written is unchanged, as is every other value.

#include "common/ini/ini_accessor.h"
#include "common/ini/ini_document.h"
#include "common/ini/write_error.h"
#include "common/text/text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Joined(const ini::IniDocument& document)
{
    std::string text;
    for (const std::string_view piece : document.Pieces())
        text += piece;
    return text;
}

std::string Expected(std::string_view value)
{
    // Blanks are the control characters and the space, as the reader has them.
    while (!value.empty() && text::IsBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && text::IsBlank(value.back()))
        value.remove_suffix(1);
    return std::string(value.substr(0, ini::kMaxValueLength));
}

// True when the accessor takes the write; its refusals are the names and values that would
// break the file's structure.
bool Accepted(const std::string& section, const std::string& key, const std::string& value)
{
    ini::IniAccessor accessor("");
    try {
        accessor.WriteString(section, key, value);
        return true;
    } catch (const ini::WriteError&) {
        return false;
    }
}

// Old and new text differ only inside one line of the old text, or by what was inserted.
void CheckOnlyOneLineChanged(const std::string& before, const std::string& after)
{
    const std::size_t limit = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < limit - prefix
           && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const std::string_view removed =
        std::string_view(before).substr(prefix, before.size() - prefix - suffix);
    Check(removed.find('\n') == std::string_view::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(40);
    const std::string key = input.ConsumeRandomLengthString(40);
    // Long values reach the cut at 2047 characters.
    std::string value = input.ConsumeRandomLengthString(64);
    if (input.ConsumeBool())
        value.append(input.ConsumeIntegralInRange<std::size_t>(0, 2100), 'v');
    // Names are looked up as C strings are, up to a NUL.
    std::string other = input.ConsumeRandomLengthString(40);
    other.resize(std::min(other.size(), other.find('\0')));
    const std::string before = input.ConsumeRemainingBytesAsString();
    if (!Accepted(section, key, value))
        return 0;

    ini::IniDocument document(before);
    const std::optional<std::string_view> otherBefore = document.FindValue(section, other);
    const std::optional<std::string> otherValue =
        otherBefore ? std::optional<std::string>(*otherBefore) : std::nullopt;
    document.SetValue(section, key, value);
    const std::string after = Joined(document);

    Check(document.FindValue(section, key) == Expected(value));
    const ini::IniDocument reread(after);
    Check(reread.FindValue(section, key) == Expected(value));
    Check(reread.Sections(ini::kSectionListBytes).listed
          == document.Sections(ini::kSectionListBytes).listed);
    // A key under another spelling stays as it was, unless it reads as the same key.
    const std::string_view otherName = text::Trim(other);
    if (!std::equal(otherName.begin(), otherName.end(), key.begin(), key.end(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
        })) {
        const std::optional<std::string_view> otherAfter = reread.FindValue(section, other);
        Check(otherAfter.has_value() == otherValue.has_value());
        Check(!otherValue || *otherAfter == *otherValue);
    }
    CheckOnlyOneLineChanged(before, after);
    return 0;
}
