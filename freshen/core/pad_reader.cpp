/*
 * Takes values out of a PAD file by searching its text for literal tags, without an XML parser.
 * ReadPadInfo works on rec.PadText, which must be filled before the call; it writes raw values
 * into the record for later steps and their display form into the details for the page. A size or
 * date that cannot be parsed becomes an absent value, and a missing tag an empty text, while
 * ReadTextFile reports failure by throwing.
 */
#include "freshen/core/pad_reader.h"

#include "common/platform/local_time.h"
#include "common/platform/safe_files.h"
#include "common/text/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace freshen {
namespace {

// Found as the A to Z letters fold, so every other byte (an accented letter too) must match
// exactly. An empty tag is never found.
size_t FindIgnoringCase(std::string_view text, std::string_view tag, size_t from = 0)
{
    // Tested first, because an iterator moved past the end would be undefined; `from` equal to the
    // size is allowed and finds nothing.
    if (tag.empty() || from > text.size())
        return std::string_view::npos;
    const auto found = std::search(
        text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), tag.begin(), tag.end(),
        [](char a, char b) { return text::AsciiLower(a) == text::AsciiLower(b); });
    return found == text.end() ? std::string_view::npos : static_cast<size_t>(found - text.begin());
}

std::string Element(std::string_view padText, std::string_view name)
{
    const std::string open = std::string(1, '<').append(name).append(">");
    const std::string close = std::string("</").append(name).append(">");
    return TagText(padText, open, close);
}

// 2000 is a leap year by the last term; 1900 is not, since 100 divides it and 400 does not.
bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be from 1 to 12, as it becomes an array index without a check here.
int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

// The three elements must each be a whole number and together a day of the Gregorian
// calendar between the years 1 and 9999; anything else (a placeholder such as @TODAYYEAR@, a
// 29 February outside a leap year) shows no date at all.
std::optional<platform::Date> ReleaseDate(const std::string& year, const std::string& month,
                                          const std::string& day)
{
    if (year.empty() || month.empty() || day.empty())
        return std::nullopt;
    // 0 is no valid year, month or day, so it can stand for "not a number".
    const platform::Date date{text::ReadInteger(year, 0), text::ReadInteger(month, 0),
                              text::ReadInteger(day, 0)};
    // The order matters: || stops at the first true test, so DaysInMonth is called only with a
    // valid month. 29 February 2023 fails at the last test (29 > 28), the same day in 2024 passes.
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1
        || date.day > DaysInMonth(date.year, date.month))
        return std::nullopt;
    return date;
}

} // namespace

std::string ReadTextFile(const std::string& path)
{
    std::string content;
    std::string error;
    if (!platform::ReadRegularFile(path, content, error))
        throw std::runtime_error("Cannot open file \"" + path + "\". " + error);
    return content;
}

std::string TagText(std::string_view text, std::string_view openTag, std::string_view closeTag)
{
    const size_t open = FindIgnoringCase(text, openTag);
    if (open == std::string_view::npos)
        return {};
    const size_t start = open + openTag.size();
    // Searching from behind the opening tag skips a closing tag that stands earlier in the text,
    // and keeps close - start from going below zero.
    const size_t close = FindIgnoringCase(text, closeTag, start);
    if (close == std::string_view::npos)
        return {};
    return std::string(text::Trim(text.substr(start, close - start)));
}

std::string FileNameFromUrl(std::string_view address, char separator)
{
    const size_t last = address.rfind(separator);
    return std::string(last == std::string_view::npos ? address : address.substr(last + 1));
}

std::optional<std::uint64_t> ReadByteCount(std::string_view text)
{
    // Nineteen digits could pass the largest value; no file comes near eighteen.
    constexpr int kMaxDigits = 18;
    constexpr std::string_view kGroupMarks = ",. '";
    std::uint64_t count = 0;
    int digits = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // Leading zeros count as digits too. Stopping after 18 keeps the value below 10^18, so
            // the multiplication that follows cannot overflow 64 bits.
            if (++digits > kMaxDigits)
                return std::nullopt;
            // In "266,752" the comma adds nothing, so the count goes from 266 to 2667, 26675 and
            // 266752.
            count = count * 10 + static_cast<std::uint64_t>(c - '0');
        } else if (kGroupMarks.find(c) == std::string_view::npos) {
            return std::nullopt;
        }
    }
    // An empty text, or one of group marks alone, also ends here with a count of 0.
    if (count == 0)
        return std::nullopt;
    return count;
}

bool ReadPadInfo(TIniRec& rec, PadDetails& details)
{
    rec.PadVersion = Element(rec.PadText, "Program_Version");
    rec.UpdateUrl = Element(rec.PadText, "Primary_Download_URL");
    rec.InfoUrl = Element(rec.PadText, "Application_Info_URL");
    rec.CompanyUrl = Element(rec.PadText, "Company_WebSite_URL");
    rec.SupportEmail = Element(rec.PadText, "Support_Email");
    const std::string year = Element(rec.PadText, "Program_Release_Year");
    const std::string month = Element(rec.PadText, "Program_Release_Month");
    const std::string day = Element(rec.PadText, "Program_Release_Day");
    // Must come before details.webSite is set, so that the page shows the fallback address as
    // well.
    if (rec.InfoUrl.empty())
        rec.InfoUrl = rec.CompanyUrl;
    rec.UpdateFileName = FileNameFromUrl(rec.UpdateUrl, '/');
    rec.FileSizeBytes = ReadByteCount(Element(rec.PadText, "File_Size_Bytes"));

    details.fileName = DisplayText(rec.UpdateFileName);
    details.padVersion = DisplayText(rec.PadVersion);
    details.fileSize = DisplayText(Element(rec.PadText, "File_Size_K")) + " KB";
    details.changeInfo = DisplayText(Element(rec.PadText, "Program_Change_Info"));
    details.webSite = DisplayText(rec.InfoUrl);
    details.released = ReleaseDate(year, month, day);
    // The record and the details have been overwritten even when this is false; a missing date,
    // size or info address does not make it false.
    return !rec.PadVersion.empty() && !rec.UpdateUrl.empty();
}

std::string ReleaseDateText(const PadDetails& details)
{
    return details.released ? platform::FormatShortDate(*details.released) : std::string();
}

} // namespace freshen
