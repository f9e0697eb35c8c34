#include "common/platform/local_time.h"

#include <array>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// The date and time formats follow the environment's LC_TIME (LC_ALL, LC_TIME, LANG) as a
// locale object of their own. They do not depend on whether or how the program called
// setlocale, and nothing here changes the process's locale, so the text that one run writes
// into its files is the text that the next run reads.
class TimeLocale
{
public:
    explicit TimeLocale(const std::string& name)
        : m_locale(newlocale(LC_TIME_MASK, name.c_str(), locale_t{}))
    {
        // A locale named in the environment but not installed leaves the C formats, as the
        // C library does for the process locale.
        if (m_locale == locale_t{})
            m_locale = newlocale(LC_TIME_MASK, "C", locale_t{});
    }
    ~TimeLocale()
    {
        if (m_locale != locale_t{})
            freelocale(m_locale);
    }
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;

    locale_t Get() const { return m_locale; }

private:
    locale_t m_locale;
};

// The locale name the environment gives for LC_TIME, by the C library's order.
std::string TimeLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    }
    return "C";
}

// Making a locale object reads the locale's files, and every log line and stamp needs one, so
// it is made once for each locale the environment names. An object stays alive while a
// caller on another thread still formats with it.
std::shared_ptr<const TimeLocale> CurrentTimeLocale()
{
    static std::mutex mutex;
    static std::string cachedName;
    static std::shared_ptr<const TimeLocale> cached;
    std::string name = TimeLocaleName();
    const std::lock_guard lock(mutex);
    if (!cached || name != cachedName) {
        cached = std::make_shared<const TimeLocale>(name);
        cachedName = std::move(name);
    }
    return cached;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back: plain arithmetic on the
// calendar, so adding days never meets a daylight-saving change or a time zone.
long DaysFromCivil(int year, int month, int day)
{
    const long y = static_cast<long>(year) - (month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yearOfEra = y - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

Date CivilFromDays(long days)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

bool IsValidDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // A day past the month's end rolls into the next month, which is how it shows.
    const Date back = CivilFromDays(DaysFromCivil(year, month, day));
    return back.month == month && back.day == day;
}

std::tm ToTm(const Date& date)
{
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = 12;
    const long days = DaysFromCivil(date.year, date.month, date.day);
    // 1970-01-01 was a Thursday; formats with weekday names need the day of the week.
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);
    tm.tm_yday = static_cast<int>(days - DaysFromCivil(date.year, 1, 1));
    return tm;
}

std::string Format(locale_t locale, const char* format, const std::tm& tm)
{
    std::array<char, 256> buffer{};
    const size_t length = strftime_l(buffer.data(), buffer.size(), format, &tm, locale);
    return std::string(buffer.data(), length);
}

// The digit runs of a formatted date and the literal text around them: "22.11.2033" gives
// the numbers 22, 11, 2033 and the literals "", ".", ".", "". Blanks just before a number are
// left out of the literals: some formats pad one-digit fields with a blank.
struct NumericShape
{
    std::vector<std::string> literals;
    std::vector<std::string> numbers;
};

NumericShape ShapeOf(std::string_view text)
{
    NumericShape shape;
    std::string literal;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            while (!literal.empty() && literal.back() == ' ')
                literal.pop_back();
            shape.literals.push_back(literal);
            literal.clear();
            const size_t start = i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                ++i;
            shape.numbers.emplace_back(text.substr(start, i - start));
        } else {
            literal += text[i++];
        }
    }
    shape.literals.push_back(literal);
    return shape;
}

enum class Field
{
    Day,
    Month,
    Year,
};

// Where the locale puts day, month and year and what it writes between them, learnt by
// formatting two dates whose numbers cannot be mistaken for one another.
struct NumericLayout
{
    std::array<Field, 3> order{};
    std::vector<std::string> literals;
};

std::optional<Field> FieldOf(const std::string& number, const Date& date)
{
    const std::string year = std::to_string(date.year);
    if (number == year || number == year.substr(2))
        return Field::Year;
    const int value = std::stoi(number);
    if (value == date.month)
        return Field::Month;
    if (value == date.day)
        return Field::Day;
    return std::nullopt;
}

std::optional<NumericLayout> LearnLayout(locale_t locale)
{
    const Date first{2033, 11, 22};
    const Date second{2036, 5, 7};
    const NumericShape a = ShapeOf(Format(locale, "%x", ToTm(first)));
    const NumericShape b = ShapeOf(Format(locale, "%x", ToTm(second)));
    // Text that changes with the date (the name of a weekday or a month) cannot be matched
    // as a fixed literal; such formats are left to the C library's reader.
    if (a.numbers.size() != 3 || b.numbers.size() != 3 || a.literals != b.literals)
        return std::nullopt;
    NumericLayout layout;
    layout.literals = a.literals;
    bool seen[3] = {false, false, false};
    for (size_t i = 0; i < 3; ++i) {
        const auto field = FieldOf(a.numbers[i], first);
        if (!field || field != FieldOf(b.numbers[i], second) || seen[static_cast<int>(*field)])
            return std::nullopt;
        seen[static_cast<int>(*field)] = true;
        layout.order[i] = *field;
    }
    return layout;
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

std::optional<Date> ParseNumeric(std::string_view text, const NumericLayout& layout)
{
    int values[3] = {0, 0, 0};
    size_t digitCounts[3] = {0, 0, 0};
    size_t pos = 0;
    for (size_t i = 0; i < 3; ++i) {
        const std::string& literal = layout.literals[i];
        if (text.substr(pos, literal.size()) != literal)
            return std::nullopt;
        pos += literal.size();
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        const size_t start = pos;
        int value = 0;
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
    if (digitCounts[day] < 1 || digitCounts[day] > 2 || digitCounts[month] < 1
        || digitCounts[month] > 2 || (digitCounts[year] != 2 && digitCounts[year] != 4))
        return std::nullopt;
    const Date date{digitCounts[year] == 2 ? FullYear(values[year]) : values[year], values[month],
                    values[day]};
    if (!IsValidDate(date.year, date.month, date.day))
        return std::nullopt;
    return date;
}

std::optional<Date> ParseWithLibrary(const std::string& text, locale_t locale)
{
    std::tm tm{};
    const char* end = strptime_l(text.c_str(), "%x", &tm, locale);
    if (!end || *end != '\0')
        return std::nullopt;
    const Date date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    if (!IsValidDate(date.year, date.month, date.day))
        return std::nullopt;
    return date;
}

} // namespace

Date Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

Date AddDays(const Date& date, int days)
{
    return CivilFromDays(DaysFromCivil(date.year, date.month, date.day) + days);
}

std::string FormatShortDate(const Date& date)
{
    return Format(CurrentTimeLocale()->Get(), "%x", ToTm(date));
}

LocalMoment Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
            Format(CurrentTimeLocale()->Get(), "%X", local)};
}

std::optional<Date> ParseShortDate(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const std::shared_ptr<const TimeLocale> locale = CurrentTimeLocale();
    if (const auto layout = LearnLayout(locale->Get()))
        return ParseNumeric(text, *layout);
    return ParseWithLibrary(text, locale->Get());
}

} // namespace platform
