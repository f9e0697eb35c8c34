/*
 * Checks the text helpers on raw bytes: ASCII-only case folding, trimming, and reading integers
 * with a fallback. Folding and trimming state their expectations inline, while integer reading
 * runs one parameterized test over a table of inputs and results. PrintTo gives GoogleTest a
 * readable form of a table entry.
 */
#include "common/text/text.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

TEST(TextCase, FoldsOnlyAsciiLetters)
{
    EXPECT_EQ(text::AsciiLower("AbC-XYZ_az"), "abc-xyz_az");
    // Latin-1 and UTF-8 bytes of accented capitals stay as they are.
    EXPECT_EQ(text::AsciiLower("\xC4\xD6 \xC3\x84"), "\xC4\xD6 \xC3\x84");
    EXPECT_TRUE(text::EqualsIgnoreAsciiCase("Settings", "sETTINGS"));
    // 0xC4 and 0xE4 differ by 0x20, just as 'A' and 'a' do, so folding that sets this bit without
    // first checking for A to Z would make them equal.
    EXPECT_FALSE(text::EqualsIgnoreAsciiCase("\xC4", "\xE4"));
    EXPECT_FALSE(text::EqualsIgnoreAsciiCase("abc", "abcd"));
    EXPECT_TRUE(text::StartsWithIgnoreAsciiCase("WWW.host", "www."));
    EXPECT_FALSE(text::StartsWithIgnoreAsciiCase("ww", "www."));
}

TEST(TextTrim, DropsEveryByteUpToCode32)
{
    EXPECT_EQ(text::Trim(" \t\x1A\r\n value \x01"), "value");
    EXPECT_EQ(text::Trim("a b"), "a b");
    EXPECT_EQ(text::Trim("   "), "");
    EXPECT_EQ(text::TrimLeft("  x  "), "x  ");
    EXPECT_EQ(text::TrimRight("  x  "), "  x");
    // Bytes of 128 and more are text, not blanks.
    EXPECT_EQ(text::Trim("\xA0x\xA0"), "\xA0x\xA0");
}

struct IntegerCase
{
    const char* input;
    std::int32_t expected;
};

// Names the case in test listings by its input, which would otherwise show its bytes.
void PrintTo(const IntegerCase& testCase, std::ostream* out)
{
    *out << '"' << testCase.input << '"';
}

class TextReadInteger : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(TextReadInteger, ReadsOrGivesDefault)
{
    const IntegerCase& c = GetParam();
    // No readable input in the table has the value 77, so that result can come only from the
    // fallback.
    EXPECT_EQ(text::ReadInteger(c.input, 77), c.expected) << "input: \"" << c.input << "\"";
}

// Hexadecimal input may fill 32 bits and wraps, so $FFFFFFFF gives -1, while decimal 2147483648 is
// out of range and gives 77.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextReadInteger,
    testing::Values(IntegerCase{"15", 15}, IntegerCase{"  42", 42}, IntegerCase{"-7", -7},
                    IntegerCase{"+7", 7}, IntegerCase{"0", 0}, IntegerCase{"0x10", 16},
                    IntegerCase{"0X1f", 31}, IntegerCase{"x10", 16}, IntegerCase{"X10", 16},
                    IntegerCase{"$ff", 255}, IntegerCase{"-$10", -16}, IntegerCase{"$FFFFFFFF", -1},
                    IntegerCase{"2147483647", 2147483647},
                    IntegerCase{"-2147483648", -2147483647 - 1}, IntegerCase{"2147483648", 77},
                    IntegerCase{"-2147483649", 77}, IntegerCase{"$100000000", 77},
                    IntegerCase{"99999999999999999999", 77}, IntegerCase{"", 77},
                    IntegerCase{"   ", 77}, IntegerCase{"yes", 77}, IntegerCase{"12abc", 77},
                    IntegerCase{"12 ", 77}, IntegerCase{"--1", 77}, IntegerCase{"- 1", 77},
                    IntegerCase{"0x", 77}, IntegerCase{"$", 77}, IntegerCase{"0xg", 77},
                    IntegerCase{"1.5", 77}));

} // namespace
