/*
 * Turns a typed short date into a calendar day by walking the text once, left to right, along the
 * layout's literals and number fields. Numbers are filed by field rather than by position, so the
 * checks on digit counts, century and calendar day are the same for every order.
 */
#include "common/platform/date_layout.h"

#include "common/platform/calendar.h"

#include <cctype>
#include <cstddef>

namespace platform {

namespace {

// Two-digit years take the century that puts them in the hundred years from 49 years ago to
// 50 years ahead, so a date written with a short year stays within 50 years of today.
int FullYear(int shortYear)
{
    const int thisYear = Today().year;
    // In 2024, 80 gives 2080, past 2074, so 1980; 74 stays 2074.
    int year = thisYear - thisYear % 100 + shortYear;
    if (year > thisYear + 50)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return year;
}

} // namespace

std::optional<Date> ReadDate(std::string_view text, const DateLayout& layout)
{
    using Field = DateLayout::Field;
    int values[3] = {0, 0, 0};
    std::size_t digitCounts[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& literal = layout.literals[i];
        // `pos` never passes the end of `text`, so `substr` cannot throw.
        if (text.substr(pos, literal.size()) != literal)
            return std::nullopt;
        pos += literal.size();
        while (layout.blankPadded && pos < text.size() && text[pos] == ' ')
            ++pos;
        const std::size_t start = pos;
        int value = 0;
        // Stopping at five digits keeps `value` from overflowing, yet still counts one too many
        // for a four-digit year, so the check below refuses it.
        while (pos < text.size() && pos - start < 5
               && std::isdigit(static_cast<unsigned char>(text[pos])))
            value = value * 10 + (text[pos++] - '0');
        const int field = static_cast<int>(layout.order[i]);
        values[field] = value;
        digitCounts[field] = pos - start;
    }
    if (text.substr(pos) != layout.literals[3])
        return std::nullopt;
    const auto day = static_cast<int>(Field::Day);
    const auto month = static_cast<int>(Field::Month);
    const auto year = static_cast<int>(Field::Year);
    // A field missing from `order` keeps a count of 0 and fails here.
    if (digitCounts[day] < 1 || digitCounts[day] > 2 || digitCounts[month] < 1
        || digitCounts[month] > 2 || (digitCounts[year] != 2 && digitCounts[year] != 4))
        return std::nullopt;
    const Date date{digitCounts[year] == 2 ? FullYear(values[year]) : values[year], values[month],
                    values[day]};
    if (!calendar::IsCalendarDay(date))
        return std::nullopt;
    return date;
}

} // namespace platform
