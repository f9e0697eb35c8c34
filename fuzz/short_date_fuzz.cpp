// Feeds arbitrary text to the reader of the user's short dates. It must never crash, what it
// reads must be a day of the calendar, and a date near today written again in the same format
// must read back as the same day.

#include "common/platform/local_time.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int DaysIn(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<platform::Date> date = platform::ParseShortDate(text);
    if (!date)
        return 0;
    Check(date->month >= 1 && date->month <= 12);
    Check(date->day >= 1 && date->day <= DaysIn(date->year, date->month));
    // A format with two-digit years (the C locale's) keeps the century only for dates within
    // 50 years of today, which the dates that are written (today's) always are.
    if (std::abs(date->year - platform::Today().year) >= 49)
        return 0;
    const std::optional<platform::Date> again =
        platform::ParseShortDate(platform::FormatShortDate(*date));
    Check(again == date);
    return 0;
}
