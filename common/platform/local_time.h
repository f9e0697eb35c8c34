#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace platform {

/// A calendar day, without time of day.
struct Date
{
    int year = 0;
    int month = 0; ///< 1 to 12
    int day = 0;   ///< 1 to 31

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

Date Today();
Date AddDays(const Date& date, int days);

// The formats are those of the locale that the environment names for LC_TIME (LC_ALL, LC_TIME,
// LANG), read at each call; the C formats when it names none or one that is not installed.

/// The user's short date format (LC_TIME "%x").
std::string FormatShortDate(const Date& date);
/// The current local moment: its day, and its time in the user's long time format (LC_TIME
/// "%X"), both from one reading of the clock, so a moment at midnight cannot pair the old day
/// with the new time.
struct LocalMoment
{
    Date date;
    std::string longTime;
};
LocalMoment Now();

/// Reads what `FormatShortDate` writes, and also one-digit days and months and two-digit
/// years (the century that puts the date within 50 years of today); none when the text is
/// not such a date.
std::optional<Date> ParseShortDate(const std::string& text);

} // namespace platform
