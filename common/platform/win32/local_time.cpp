#include "common/platform/local_time.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>
#include <windows.h>

namespace platform {

namespace {

// The calendar day of a moment, at noon, so that days can be counted with file times.
SYSTEMTIME ToSystemTime(const Date& date)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(date.year);
    time.wMonth = static_cast<WORD>(date.month);
    time.wDay = static_cast<WORD>(date.day);
    time.wHour = 12;
    return time;
}

Date FromSystemTime(const SYSTEMTIME& time)
{
    return {time.wYear, time.wMonth, time.wDay};
}

// The system checks the day against the month (and the leap year) when it converts.
bool IsValidDate(const Date& date)
{
    if (date.year < 1601 || date.year > 30827 || date.month < 1 || date.month > 12)
        return false;
    const SYSTEMTIME time = ToSystemTime(date);
    FILETIME ignored;
    return SystemTimeToFileTime(&time, &ignored) != 0;
}

enum class Field
{
    Day,
    Month,
    Year,
    Literal,
};

// One piece of the locale's short date picture ("dd.MM.yyyy", "M/d/yyyy", "yyyy-MM-dd"):
// a field with the number of its letters, or text written as it stands.
struct Piece
{
    Field field = Field::Literal;
    std::size_t letters = 0;
    std::string text;
};

std::vector<Piece> ReadPicture(const std::string& picture)
{
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == 'd' || c == 'M' || c == 'y') {
            std::size_t end = i;
            while (end < picture.size() && picture[end] == c)
                ++end;
            pieces.push_back({c == 'd'   ? Field::Day
                              : c == 'M' ? Field::Month
                                         : Field::Year,
                              end - i,
                              {}});
            i = end;
            continue;
        }
        std::string literal;
        if (c == '\'') {
            // Quoted text, where "''" stands for one quote.
            for (++i; i < picture.size(); ++i) {
                if (picture[i] == '\'' && (i + 1 >= picture.size() || picture[i + 1] != '\'')) {
                    ++i;
                    break;
                }
                if (picture[i] == '\'')
                    ++i;
                literal += picture[i];
            }
        } else {
            literal = c;
            ++i;
        }
        if (!pieces.empty() && pieces.back().field == Field::Literal)
            pieces.back().text += literal;
        else
            pieces.push_back({Field::Literal, 0, literal});
    }
    return pieces;
}

std::string ShortDatePicture()
{
    char buffer[128];
    const int length =
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, sizeof buffer);
    return length > 1 ? std::string(buffer, static_cast<std::size_t>(length - 1)) : "M/d/yyyy";
}

// Two-digit years take the century that puts them in the hundred years from 49 years ago to
// 50 years ahead, so a date written with a short year stays within 50 years of today.
int FullYear(int shortYear)
{
    const int thisYear = Today().year;
    int year = thisYear - thisYear % 100 + shortYear;
    if (year > thisYear + 50)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return year;
}

std::string FormatDate(const Date& date)
{
    const SYSTEMTIME time = ToSystemTime(date);
    char buffer[128];
    const int length =
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, buffer, sizeof buffer);
    return length > 1 ? std::string(buffer, static_cast<std::size_t>(length - 1)) : std::string();
}

} // namespace

Date Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return FromSystemTime(now);
}

// File times count 100-nanosecond steps, so adding days is plain arithmetic on the calendar
// and never meets a daylight-saving change.
Date AddDays(const Date& date, int days)
{
    constexpr long long kStepsPerDay = 864'000'000'000LL;
    const SYSTEMTIME time = ToSystemTime(date);
    FILETIME file;
    if (!SystemTimeToFileTime(&time, &file))
        return date;
    ULARGE_INTEGER steps;
    steps.LowPart = file.dwLowDateTime;
    steps.HighPart = file.dwHighDateTime;
    steps.QuadPart += static_cast<unsigned long long>(static_cast<long long>(days) * kStepsPerDay);
    file.dwLowDateTime = steps.LowPart;
    file.dwHighDateTime = steps.HighPart;
    SYSTEMTIME result;
    if (!FileTimeToSystemTime(&file, &result))
        return date;
    return FromSystemTime(result);
}

std::string FormatShortDate(const Date& date)
{
    return FormatDate(date);
}

LocalMoment Now()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char buffer[128];
    const int length = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &now, nullptr, buffer, sizeof buffer);
    return {FromSystemTime(now),
            length > 1 ? std::string(buffer, static_cast<std::size_t>(length - 1)) : std::string()};
}

// Read by the locale's picture, field by field: days and months with one or two digits, years
// with two or four, whatever the picture's own widths. A picture with names of months or days
// ("MMM", "dddd") reads no date at all, since such names cannot be told by their digits.
std::optional<Date> ParseShortDate(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const std::vector<Piece> pieces = ReadPicture(ShortDatePicture());
    int values[3] = {0, 0, 0};
    bool seen[3] = {false, false, false};
    std::size_t pos = 0;
    for (const Piece& piece : pieces) {
        if (piece.field == Field::Literal) {
            if (text.compare(pos, piece.text.size(), piece.text) != 0)
                return std::nullopt;
            pos += piece.text.size();
            continue;
        }
        if (piece.letters > (piece.field == Field::Year ? 5 : 2))
            return std::nullopt;
        const std::size_t start = pos;
        int value = 0;
        while (pos < text.size() && pos - start < 5
               && std::isdigit(static_cast<unsigned char>(text[pos])))
            value = value * 10 + (text[pos++] - '0');
        const std::size_t digits = pos - start;
        const auto field = static_cast<int>(piece.field);
        if (seen[field])
            return std::nullopt;
        if (piece.field == Field::Year ? digits != 2 && digits != 4 : digits < 1 || digits > 2)
            return std::nullopt;
        values[field] = piece.field == Field::Year && digits == 2 ? FullYear(value) : value;
        seen[field] = true;
    }
    if (pos != text.size() || !seen[0] || !seen[1] || !seen[2])
        return std::nullopt;
    const Date date{values[static_cast<int>(Field::Year)], values[static_cast<int>(Field::Month)],
                    values[static_cast<int>(Field::Day)]};
    if (!IsValidDate(date))
        return std::nullopt;
    return date;
}

} // namespace platform
