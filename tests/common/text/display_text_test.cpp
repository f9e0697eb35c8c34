/*
 * Checks how raw bytes become UTF-8 text for display. DisplayText keeps valid UTF-8 and reads
 * anything else as Windows-1252; TerminalText also turns control characters into visible escapes
 * and cuts long values with an ellipsis. Tables pair raw bytes with expected ones, and each
 * terminal result in the table must also hold no control byte, stay within the limit and pass
 * through a second time unchanged.
 */
#include "common/text/display_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;
using text::DisplayText;
using text::TerminalText;

TEST(DisplayText, Utf8WhereValidElseWindows1252)
{
    struct Case
    {
        const char* name;
        std::string raw;
        std::string shown;
    };
    // In the invalid cases each byte is read by itself as Windows-1252: the cut sequence E2 82
    // gives C3 A2 for E2 and E2 80 9A for 82.
    const Case cases[] = {
        {"ASCII", "plain", "plain"},
        {"UTF-8", "f\xC3\xBCr \xD0\xB8", "f\xC3\xBCr \xD0\xB8"},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"byte-order mark dropped", "\xEF\xBB\xBFx", "x"},
        {"Latin-1 letter", "f\xFCr", "f\xC3\xBCr"},
        {"Windows-1252 range", "\x80\x99\x9F", "\xE2\x82\xAC\xE2\x84\xA2\xC5\xB8"},
        {"unused code", "\x81", "\xC2\x81"},
        {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"cut sequence", "\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        {"copyright in a 1252 file", "\xA9 2003", "\xC2\xA9 2003"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayText(c.raw), c.shown) << c.name;
}

// No byte that a terminal acts on: C0 controls, DEL, and C1 controls as UTF-8 (C2 80 to C2 9F).
bool HoldsNoControl(const std::string& shown)
{
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Without the cast, a signed char would make 0xC3 negative and so look like a C0 control.
        const auto byte = static_cast<unsigned char>(shown[i]);
        if (byte < 0x20 || byte == 0x7F)
            return false;
        if (byte == 0xC2 && i + 1 < shown.size()
            && static_cast<unsigned char>(shown[i + 1]) <= 0x9F)
            return false;
    }
    return true;
}

TEST(TerminalText, EscapesControlsAndCutsLongValues)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case
    {
        const char* name;
        std::string raw;
        std::string shown;
    };
    // 81 letters become 79 and the ellipsis, 80 characters in all. With 78 letters and an ESC, the
    // escape needs four places but only one is left before the ellipsis, so it is dropped whole
    // and 79 characters remain.
    const Case cases[] = {
        {"plain", "Tool 2.0", "Tool 2.0"},
        {"title and clear sequences", "2.0\x1b]0;owned\x07\x1b[2J",
         R"(2.0\x1b]0;owned\x07\x1b[2J)"},
        {"NUL", "1.0\0rest"s, R"(1.0\x00rest)"},
        {"line breaks and TAB", "a\tb\r\nc", R"(a\tb\r\nc)"},
        {"DEL", "a\x7F", R"(a\x7f)"},
        {"C1 control in UTF-8",
         "a\xC2\x9B"
         "2J",
         R"(a\x9b2J)"},
        {"unused Windows-1252 code", "\x81\xE9", "\\x81\xC3\xA9"},
        {"Latin-1 letter", "caf\xE9", "caf\xC3\xA9"},
        {"backslash stays", R"(\\server\share)", R"(\\server\share)"},
        {"exactly a line", std::string(80, 'a'), std::string(80, 'a')},
        {"one past a line", std::string(81, 'a'), std::string(79, 'a') + ellipsis},
        {"800 KB", std::string(800 * 1024, '9'), std::string(79, '9') + ellipsis},
        {"an escape is never split", std::string(78, 'a') + "\x1b",
         std::string(78, 'a') + ellipsis},
    };
    for (const Case& c : cases) {
        const std::string shown = TerminalText(c.raw);
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_TRUE(HoldsNoControl(shown)) << c.name;
        EXPECT_LE(text::CharacterCount(shown), text::kTerminalValueChars) << c.name;
        // Backslashes are not escaped, so text that already holds escapes does not change again.
        EXPECT_EQ(TerminalText(shown), shown) << c.name;
        EXPECT_EQ(TerminalText(shown, text::kTerminalMessageChars), shown) << c.name;
    }
}

TEST(TerminalText, CountsCharactersOfManyBytes)
{
    std::string accents;
    for (int i = 0; i < 100; ++i)
        accents += "\xC3\xA9";
    // Ten characters are nine accents of two bytes, hence the 18 bytes compared below, and the
    // ellipsis.
    const std::string shown = TerminalText(accents, 10);
    EXPECT_EQ(text::CharacterCount(shown), 10U);
    EXPECT_EQ(shown.substr(0, 18), accents.substr(0, 18));
    EXPECT_TRUE(shown.ends_with("\xE2\x80\xA6"));
}

} // namespace
