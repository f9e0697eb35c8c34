/*
 * Tells whether a name is, or as a new last section would be, in the size-limited name list.
 */
#include "common/ini/section_list.h"

#include "common/text/text.h"

#include <algorithm>

namespace ini {

bool SectionListWouldHold(const SectionList& list, std::string_view name)
{
    const std::string_view trimmed = text::Trim(name);
    const bool listed =
        std::any_of(list.listed.begin(), list.listed.end(), [&](const std::string& known) {
            return text::EqualsIgnoreAsciiCase(known, trimmed);
        });
    if (listed)
        return true;
    if (!list.beyond.empty() || trimmed.empty())
        return false;
    // The closing NUL, then the name and its own: "cde" gives 5, and a listed "ab" makes it 8.
    std::size_t used = 1 + trimmed.size() + 1;
    for (const std::string& known : list.listed)
        used += known.size() + 1;
    return used <= kSectionListBytes;
}

} // namespace ini
