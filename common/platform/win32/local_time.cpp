#include "common/platform/local_time.h"

#include "common/platform/date_layout.h"

#include <optional>
#include <vector>
#include <windows.h>

namespace platform {

namespace {

// The calendar day of a moment, at noon, as the system's date formatting takes it.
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

// The first year of the system's file times; it formats no earlier day.
constexpr int kFirstYear = 1601;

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

// The layout of a picture that has each of day, month and year once, in digits; none for
// one with names of months or days ("MMM", "dddd"), since such names cannot be told by
// their digits, or one that lacks a field.
std::optional<DateLayout> LayoutOf(const std::vector<Piece>& pieces)
{
    DateLayout layout;
    bool seen[3] = {false, false, false};
    std::size_t fields = 0;
    for (const Piece& piece : pieces) {
        if (piece.field == Field::Literal) {
            layout.literals[fields] += piece.text;
            continue;
        }
        const auto field = static_cast<int>(piece.field);
        if (piece.letters > (piece.field == Field::Year ? 5 : 2) || seen[field] || fields == 3)
            return std::nullopt;
        seen[field] = true;
        layout.order[fields++] = static_cast<DateLayout::Field>(field);
    }
    if (fields != 3)
        return std::nullopt;
    return layout;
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

// Read by the locale's picture: days and months with one or two digits, years with two or
// four, whatever the picture's own widths.
std::optional<Date> ParseShortDate(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const std::optional<DateLayout> layout = LayoutOf(ReadPicture(ShortDatePicture()));
    if (!layout)
        return std::nullopt;
    const std::optional<Date> date = ReadDate(text, *layout);
    if (!date || date->year < kFirstYear)
        return std::nullopt;
    return date;
}

} // namespace platform
