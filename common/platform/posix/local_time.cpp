#include "common/platform/local_time.h"

#include "common/platform/calendar.h"
#include "common/platform/date_layout.h"

#include <algorithm>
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

std::tm ToTm(const Date& date)
{
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = 12;
    const long days = calendar::DaysFromCivil(date);
    // 1970-01-01 was a Thursday; formats with weekday names need the day of the week.
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);
    tm.tm_yday = static_cast<int>(days - calendar::DaysFromCivil({date.year, 1, 1}));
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

using Field = DateLayout::Field;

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

// Where the locale puts day, month and year and what it writes between them, learnt by
// formatting two dates whose numbers cannot be mistaken for one another.
std::optional<DateLayout> LearnLayout(locale_t locale)
{
    const Date first{2033, 11, 22};
    const Date second{2036, 5, 7};
    const NumericShape a = ShapeOf(Format(locale, "%x", ToTm(first)));
    const NumericShape b = ShapeOf(Format(locale, "%x", ToTm(second)));
    // Text that changes with the date (the name of a weekday or a month) cannot be matched
    // as a fixed literal; such formats are left to the C library's reader.
    if (a.numbers.size() != 3 || b.numbers.size() != 3 || a.literals != b.literals)
        return std::nullopt;
    DateLayout layout;
    std::copy(a.literals.begin(), a.literals.end(), layout.literals.begin());
    layout.blankPadded = true;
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

std::optional<Date> ParseWithLibrary(const std::string& text, locale_t locale)
{
    std::tm tm{};
    const char* end = strptime_l(text.c_str(), "%x", &tm, locale);
    if (!end || *end != '\0')
        return std::nullopt;
    const Date date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    if (!calendar::IsCalendarDay(date))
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
        return ReadDate(text, *layout);
    return ParseWithLibrary(text, locale->Get());
}

} // namespace platform
