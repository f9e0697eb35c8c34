/*
 * Checks calendar arithmetic, today's date and the reading and writing of short dates, which
 * follow the locale of the environment. Dates are compared as text made by the Text helpers, so a
 * failure prints them readably. The parameterised suites set LC_ALL in their fixture before a test
 * body runs, so formatting and parsing share one locale, and they skip a locale that the system
 * lacks. The last test sets LC_ALL itself, case by case.
 */
#include "common/platform/local_time.h"
#include "tests/support/temp_world.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <locale.h>
#include <regex>
#include <string>

namespace {

using platform::Date;
using platform::FormatShortDate;
using platform::ParseShortDate;
using testsupport::ScopedEnv;

std::string Text(const Date& d)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buffer;
}

// An empty result becomes "none", so a refused text and a wrongly read date are both caught by one
// EXPECT_EQ.
std::string Text(const std::optional<Date>& d)
{
    return d ? Text(*d) : "none";
}

TEST(LocalTime, AddDaysIsCalendarArithmetic)
{
    // 1900 is no leap year but 1600 and 2000 are, being divisible by 400. Going back 400 days from
    // 2024-03-31, 366 reach 2023-03-31 and 34 more reach 2023-02-25. 2025-03-30 and 2025-10-26 are
    // days on which European clocks change, where counting in 24-hour steps of local time could
    // slip a day.
    const struct
    {
        Date from;
        int days;
        Date to;
    } cases[] = {
        {{2024, 2, 28}, 1, {2024, 2, 29}},    {{2023, 2, 28}, 1, {2023, 3, 1}},
        {{2000, 2, 28}, 1, {2000, 2, 29}},    {{1900, 2, 28}, 1, {1900, 3, 1}},
        {{2024, 12, 31}, 1, {2025, 1, 1}},    {{2025, 3, 1}, -1, {2025, 2, 28}},
        {{2025, 3, 30}, 0, {2025, 3, 30}},    {{2024, 1, 1}, 366, {2025, 1, 1}},
        {{1970, 1, 1}, 20000, {2024, 10, 4}}, {{2024, 3, 31}, -400, {2023, 2, 25}},
        {{2025, 10, 26}, 7, {2025, 11, 2}},   {{1600, 2, 28}, 1, {1600, 2, 29}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(platform::AddDays(c.from, c.days)), Text(c.to))
            << Text(c.from) << " + " << c.days;
}

TEST(LocalTime, TodayIsTheLocalDate)
{
    std::string expected;
    // If the command cannot be run, the expected text stays empty and the comparison fails, since
    // Text never returns an empty string.
    if (FILE* pipe = popen("date +%Y-%m-%d", "r")) {
        char buffer[32] = {};
        // The line ends in a newline; taking ten characters keeps just the date, as in
        // "2024-02-29".
        if (fgets(buffer, sizeof buffer, pipe))
            expected.assign(buffer, 10);
        pclose(pipe);
    }
    EXPECT_EQ(Text(platform::Today()), expected);
}

// Each test names its locale in the environment, where the date functions read it.
class LocaleDates : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The probe only asks whether the locale can be loaded and does not switch to it. Skipping
        // in SetUp also keeps the test body from running.
        locale_t probe = newlocale(LC_ALL_MASK, GetParam(), locale_t{});
        if (probe == locale_t{})
            GTEST_SKIP() << "locale " << GetParam() << " is not installed (see locale-gen)";
        freelocale(probe);
    }

    // As a member it is in place before SetUp and until the body has ended. LC_ALL outranks
    // LC_TIME and LANG, so settings from outside do not matter.
    ScopedEnv m_all{"LC_ALL", GetParam()};
};

TEST_P(LocaleDates, ShortDatesReadBackAsWritten)
{
    const int year = platform::Today().year;
    // Within fifty years of today, so that two-digit years come back in their century.
    const Date dates[] = {{2024, 2, 29},     {2000, 1, 1},  {year - 40, 12, 31},
                          {year + 40, 7, 4}, {year, 10, 5}, {2033, 11, 22}};
    for (const Date& date : dates) {
        const std::string text = FormatShortDate(date);
        EXPECT_EQ(Text(ParseShortDate(text)), Text(date)) << GetParam() << ": \"" << text << "\"";
    }
}

TEST_P(LocaleDates, InvalidDatesAndJunkAreRefused)
{
    // The untouched text must be readable first, or the refusals below would prove nothing.
    const std::string good = FormatShortDate({2024, 3, 9});
    ASSERT_TRUE(ParseShortDate(good)) << good;
    // The replacement turns the day 28 into 31, so "02/28/24" becomes "02/31/24": well formed, but
    // no such date.
    for (const std::string& text :
         {std::string(), good + "x", good + " ", good.substr(0, good.size() - 1) + "?", "x" + good,
          FormatShortDate({2024, 2, 28})
              .replace(FormatShortDate({2024, 2, 28}).find("28"), 2, "31"),
          std::string("junk"), std::string("1")}) {
        EXPECT_FALSE(ParseShortDate(text)) << GetParam() << ": \"" << text << "\"";
    }
}

// Test names may not hold dots or hyphens, so "en_US.UTF-8" becomes "en_US_UTF_8".
std::string LocaleTestName(const ::testing::TestParamInfo<const char*>& param)
{
    std::string name = param.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleDates,
                         ::testing::Values("C", "en_US.UTF-8", "de_DE.UTF-8", "nb_NO.UTF-8"),
                         LocaleTestName);

// Parameters are bound to a suite by its name, so a class of its own allows a shorter list of
// locales while keeping the setup and the skip.
class NumericLocales : public LocaleDates
{
};

// What people type besides what the program writes: one-digit days and months, short years.
TEST_P(NumericLocales, ShortFormsAreReadToo)
{
    const int year = platform::Today().year;
    // The window for short years runs from 49 years back to 50 ahead. With 2025 as the current
    // year, 75 is read as 2075 and 76 as 1976.
    const int ahead = (year + 50) % 100;
    const int behind = (year + 51) % 100;
    const std::string locale = GetParam();
    // Day and month go in without padding: the first of February is "1.2.24" in German and
    // "2/1/24" otherwise.
    const auto date = [&](int day, int month, const std::string& y) {
        if (locale == "de_DE.UTF-8")
            return std::to_string(day) + "." + std::to_string(month) + "." + y;
        return std::to_string(month) + "/" + std::to_string(day) + "/" + y;
    };
    // The padding matters when the remainder is below ten: 5 must become "05", as a one-digit year
    // is refused.
    const auto twoDigits = [](int y) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02d", y);
        return std::string(buffer);
    };
    // Years have two or four digits, days and months at most two. A month of 13 must be refused,
    // not reread with day and month swapped, and the separator must be that of the locale.
    const struct
    {
        std::string text;
        std::optional<Date> expected;
    } cases[] = {
        {date(1, 2, "2024"), Date{2024, 2, 1}},
        {date(1, 2, "24"), Date{2024, 2, 1}},
        {date(9, 12, "1999"), Date{1999, 12, 9}},
        {date(1, 2, twoDigits(ahead)), Date{year + 50, 2, 1}},
        {date(1, 2, twoDigits(behind)), Date{year - 49, 2, 1}},
        {date(29, 2, "2023"), std::nullopt},
        {date(31, 4, "2024"), std::nullopt},
        {date(1, 13, "2024"), std::nullopt},
        {date(0, 1, "2024"), std::nullopt},
        {date(1, 1, "202"), std::nullopt},
        {date(1, 1, "20245"), std::nullopt},
        {date(1, 1, "2"), std::nullopt},
        {"001" + date(1, 1, "2024").substr(1), std::nullopt},
        {locale == "de_DE.UTF-8" ? "1/2/2024" : "1.2.2024", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(ParseShortDate(c.text)), Text(c.expected)) << locale << ": " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Locales, NumericLocales,
                         ::testing::Values("C", "en_US.UTF-8", "de_DE.UTF-8"), LocaleTestName);

TEST(LocalTime, FormatsFollowTheEnvironmentsLocale)
{
    const struct
    {
        const char* locale;
        const char* date;
        const char* time;
    } cases[] = {
        {"C", "02/29/24", R"(\d\d:\d\d:\d\d)"},
        {"en_US.UTF-8", "02/29/2024", R"(\d\d:\d\d:\d\d [AP]M)"},
        {"de_DE.UTF-8", "29.02.2024", R"(\d\d:\d\d:\d\d)"},
        {"xx_NOWHERE.UTF-8", "02/29/24", R"(\d\d:\d\d:\d\d)"},
    };
    std::string missing;
    for (const auto& c : cases) {
        // The C locale is part of every system, so it needs no probe.
        const bool installed = std::string(c.locale) == "C" || [&] {
            locale_t probe = newlocale(LC_ALL_MASK, c.locale, locale_t{});
            if (probe != locale_t{})
                freelocale(probe);
            return probe != locale_t{};
        }();
        // A locale that is not installed must give the C formats, which is the last case.
        if (!installed && std::string(c.locale) != "xx_NOWHERE.UTF-8") {
            // The loop goes on, so the locales that are installed are still checked before the
            // test reports a skip.
            missing += std::string(" ") + c.locale;
            continue;
        }
        const ScopedEnv all("LC_ALL", c.locale);
        EXPECT_EQ(FormatShortDate({2024, 2, 29}), c.date) << c.locale;
        const std::string time = platform::Now().longTime;
        EXPECT_TRUE(std::regex_match(time, std::regex(c.time))) << c.locale << ": " << time;
    }
    if (!missing.empty())
        GTEST_SKIP() << "locales not installed (see locale-gen):" << missing;
}

} // namespace
