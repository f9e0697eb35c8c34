#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

/// Size of the section-name list as one buffer: every name followed by a NUL, the list ended
/// by a second NUL. Names beyond it are not listed.
inline constexpr std::size_t kSectionListBytes = 16384;

/// The section headers of a file in file order, split where the section-name list ends.
struct SectionList
{
    /// The names the list holds: every non-empty name up to the first that no longer fits.
    std::vector<std::string> listed;
    /// That name and every one after it, which no reader of the list ever sees.
    std::vector<std::string> beyond;
};

/// True when a section named `name` would be in the list of a file whose sections are `list`:
/// it is listed already (letter case of A to Z ignored, blanks at its ends dropped, as a read
/// finds it), or nothing lies beyond the list and the name, as a new section at the end of the
/// file, still fits in it.
bool SectionListWouldHold(const SectionList& list, std::string_view name);

} // namespace ini
