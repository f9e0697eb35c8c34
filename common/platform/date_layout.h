#pragma once

// Reading a short date by the layout of the user's locale, the same on every system; each
// system finds the layout its own way. Only the platform layer's date files include this
// header.

#include "common/platform/local_time.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Where a short date puts day, month and year, and the text it writes around them.
struct DateLayout
{
    enum class Field
    {
        Day,
        Month,
        Year,
    };

    std::array<Field, 3> order{};
    /// Before the first number, between the numbers, and after the last one.
    std::array<std::string, 4> literals;
    /// Blanks may stand before a number, as where the locale pads one-digit fields with one.
    bool blankPadded = false;
};

/// Reads `text` by `layout`: days and months with one or two digits, years with two or four
/// (the century that puts the date within 50 years of today); none when the text does not
/// match the layout or names no calendar day.
std::optional<Date> ReadDate(std::string_view text, const DateLayout& layout);

} // namespace platform
