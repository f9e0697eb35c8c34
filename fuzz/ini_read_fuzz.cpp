// Feeds arbitrary bytes to the INI reader as the text of a file. It must never crash, every
// value it gives must be one that a read can give (at most 2047 characters, on one line), and
// reading alone must leave every byte as it was.

#include "common/ini/ini_accessor.h"
#include "common/ini/ini_document.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The names of the first few "name=" lines, so that lookups meet keys that exist. Read together
// in one pass, they must read as each does alone.
void CheckKeysOf(const ini::IniDocument& document, std::string_view text, std::string_view section)
{
    std::vector<std::string_view> keys;
    std::vector<std::optional<std::string_view>> alone;
    std::size_t start = 0;
    for (int lines = 0; lines < 16 && start < text.size(); ++lines) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::optional<std::string_view> value =
            document.FindValue(section, line.substr(0, equals));
        keys.push_back(line.substr(0, equals));
        alone.push_back(value);
        if (!value)
            continue;
        Check(value->size() <= ini::kMaxValueLength);
        Check(value->find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
    }
    std::vector<std::optional<std::string_view>> together(keys.size());
    document.FindValues(section, keys, together);
    Check(together == alone);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ini::IniDocument document(text);
    const ini::SectionList sections = document.Sections(ini::kSectionListBytes);
    const std::vector<std::string>& names = sections.listed;
    std::size_t listBytes = 1;
    for (const std::string& name : names) {
        Check(!name.empty() && name.find('\n') == std::string::npos);
        listBytes += name.size() + 1;
    }
    Check(listBytes <= ini::kSectionListBytes);
    // The first name beyond the list is one that did not fit.
    Check(sections.beyond.empty()
          || listBytes + sections.beyond.front().size() + 1 > ini::kSectionListBytes);
    for (std::size_t i = 0; i < names.size() && i < 4; ++i)
        CheckKeysOf(document, text, names[i]);
    CheckKeysOf(document, text, "settings");
    // Reading alone changes nothing.
    Check(!document.Changed());
    std::string joined;
    for (const std::string_view piece : document.Pieces())
        joined += piece;
    Check(joined == text);
    return 0;
}
