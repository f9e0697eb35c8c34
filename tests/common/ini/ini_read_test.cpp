/*
 * Checks how ini::IniAccessor reads a file, by writing exact bytes to a temporary one and
 * comparing what comes back. A table of small files drives one parameterized test, which puts the
 * same question to the single-key read, the read of several keys and the read through a prepared
 * key set, so the three can't drift apart. Separate tests cover conversion to numbers and
 * booleans, repeated keys in one request, and the list of section names with its size limit. The
 * last test builds a SectionList by hand and needs no file.
 */
#include "common/ini/ini_accessor.h"
#include "tests/support/temp_world.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;

// No file in the table holds this text as a value, so getting it back can only mean that the read
// fell back to the default.
constexpr std::string_view kDefault = "<default>";

struct ReadCase
{
    const char* name;
    // A std::string rather than a char pointer, because some rows hold NUL bytes and the length
    // has to survive.
    std::string file;
    std::string section;
    std::string key;
    // An engaged empty string is a different result from nothing: "Empty=" must read as "", while
    // a missing key must give kDefault.
    std::optional<std::string> expected; // nothing: the default
};

// Rows with a NUL inside need the s suffix; without it the conversion from a char pointer would
// stop at the NUL and drop the rest of the file. The quoted long value fixes an order of steps:
// its 3000 letters come back as 2047 letters with no quote, so the pair is stripped before the
// cut. Cutting first would leave the opening quote and 2046 letters.
const ReadCase kReadCases[] = {
    {"crlf", "[s]\r\nk=v\r\nj=w\r\n", "s", "j", "w"},
    {"lf", "[s]\nk=v\nj=w\n", "s", "j", "w"},
    {"cr alone", "[s]\rk=v\rj=w\r", "s", "j", "w"},
    {"mixed line ends", "[a]\r\nx=1\n[s]\rk=v\r\nj=w", "s", "j", "w"},
    {"no line end at the end", "[s]\nk=v", "s", "k", "v"},
    {"ctrl-z is a blank", "\x1a\n[s]\nk=\x1av\x1a\n", "s", "k", "v"},
    {"junk after header", "[Sec] junk\nk=v\n", "Sec", "k", "v"},
    {"header up to the last bracket", "[a]b]\nk=v\n", "a]b", "k", "v"},
    {"header blanks dropped", "[ spaced ]\nk=v\n", "spaced", "k", "v"},
    {"asked name blanks dropped", "[spaced]\nk=v\n", "  spaced\t", " k ", "v"},
    {"indented header", "  [s]\nk=v\n", "s", "k", "v"},
    {"header without bracket", "[Open\nk=v\n", "Open", "k", std::nullopt},
    {"names ignore case", "[SeTTings]\nDefaultEditor=vi\n", "settings", "defaulteditor", "vi"},
    {"only A to Z fold", "[\xc4]\nk=v\n", "\xe4", "k", std::nullopt},
    {"inner blanks must match", "[my prof]\nk=v\n", "my  prof", "k", std::nullopt},
    {"inner blanks matched", "[my prof]\nk=v\n", "my prof", "k", "v"},
    {"blanks around key and value", "[s]\n  k\t=  v w  \n", "s", "k", "v w"},
    {"spaced assignment", "[s]\nName = Alice\n", "s", "name", "Alice"},
    {"first section only", "[s]\nk=1\n[S]\nk=2\nj=3\n", "s", "j", std::nullopt},
    {"first section value", "[s]\nk=1\n[S]\nk=2\n", "s", "k", "1"},
    {"first key wins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
    {"hash is a key", "[s]\n#k=v\n", "s", "#k", "v"},
    {"semicolon key read by its exact name", "[s]\n;k=v\n", "s", ";k", "v"},
    {"semicolon key is not the key without it", "[s]\n;k=v\n", "s", "k", std::nullopt},
    {"byte-order mark before the first header", "\xef\xbb\xbf[settings]\nk=v\n", "settings", "k",
     "v"},
    {"byte-order mark only at the very start", "\n\xef\xbb\xbf[settings]\nk=v\n", "settings", "k",
     std::nullopt},
    {"semicolon after value", "[s]\nk=v ; note\n", "s", "k", "v ; note"},
    {"hash after value", "[s]\nk=v#x\n", "s", "k", "v#x"},
    {"line without equals", "[s]\nk\nk=v\n", "s", "k", "v"},
    {"only line without equals", "[s]\nk\n", "s", "k", std::nullopt},
    {"empty value", "[s]\nEmpty=\n", "s", "Empty", ""},
    {"blank value", "[s]\nEmpty=   \n", "s", "Empty", ""},
    {"opening quote only", "[s]\nk=\"abc\n", "s", "k", "\"abc"},
    {"quote not first", "[s]\nk=x\"y\"\n", "s", "k", "x\"y\""},
    {"inner quote", "[s]\nk=\"a\"b\"\n", "s", "k", "a\"b"},
    {"empty quotes", "[s]\nk=\"\"\n", "s", "k", ""},
    {"single quotes", "[s]\nk='x'\n", "s", "k", "x"},
    {"mismatched quotes", "[s]\nk='x\"\n", "s", "k", "'x\""},
    {"lone quote", "[s]\nk=\"\n", "s", "k", "\""},
    {"blanks inside quotes stay", "[s]\nk =  \" a \"  \n", "s", "k", " a "},
    {"one pair stripped", "[s]\nk=\"\"x\"\"\n", "s", "k", "\"x\""},
    {"long value cut", "[s]\nk=" + std::string(3000, 'a') + "\n", "s", "k", std::string(2047, 'a')},
    {"quoted long value cut", "[s]\nk=\"" + std::string(3000, 'a') + "\"\n", "s", "k",
     std::string(2047, 'a')},
    {"nul ends the value", "[s]\nk=ab\0cd\n"s, "s", "k", "ab"},
    {"lines after nul read", "[s]\nk=ab\0cd\nj=2\n"s, "s", "j", "2"},
    {"nul ends the key", "[s]\nke\0y=v\n"s, "s", "ke", "v"},
    {"nul ends the section name", "[se\0c]\nk=v\n"s, "se", "k", "v"},
    {"keys before any section", "k=v\n[s]\nj=1\n", "s", "k", std::nullopt},
    {"key of the next section", "[a]\n[b]\nk=v\n", "a", "k", std::nullopt},
    {"missing section", "[a]\nk=v\n", "b", "k", std::nullopt},
    {"empty file", "", "s", "k", std::nullopt},
};

// Names the case in test listings, which would otherwise show its bytes.
void PrintTo(const ReadCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// GoogleTest makes a new fixture object for each row, so each row gets a TempDir of its own and
// the shared name test.ini can't clash.
class IniReadTest : public testing::TestWithParam<ReadCase>
{
protected:
    testsupport::TempDir m_dir;
};

TEST_P(IniReadTest, ReadsByTheProfileRules)
{
    const ReadCase& c = GetParam();
    const std::string path = m_dir / "test.ini";
    // Written before the accessor is made, so the result doesn't depend on whether the accessor
    // reads the file at construction or at each call.
    testsupport::WriteWholeFile(path, c.file);
    const ini::IniAccessor accessor(path);
    const std::string expected = c.expected.value_or(std::string(kDefault));
    EXPECT_EQ(accessor.ReadString(c.section, c.key, kDefault), expected) << c.name;
    // The one-pass read of several keys, this one among them, follows the same rules.
    const ini::SectionValues values = accessor.ReadSection(c.section, {"k", c.key, "j"});
    // When the row's key is itself "k" or "j", the request names it twice, and the lookup must
    // still find its value.
    EXPECT_EQ(values.ReadString(c.key, kDefault), expected) << c.name;
    // So does the read of names prepared once for many sections, in another order.
    const std::array<std::string_view, 3> names{"j", c.key, "k"};
    const ini::SectionValues prepared = accessor.ReadSection(c.section, ini::KeySet(names));
    // The index is the position in `names`, not in the file: 1 is c.key, even where "j" or "k"
    // beside it is the same name.
    EXPECT_EQ(prepared.ReadStringAt(1, kDefault), expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rules, IniReadTest, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "cr alone" becomes "cr_alone". Names must also stay unique after
                             // the change: two rows differing only in punctuation would collide.
                             std::string name = param.param.name;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for a negative
                                 // char other than EOF.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

TEST(IniReadValues, IntegersAndBooleans)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    testsupport::WriteWholeFile(path, "[settings]\nRepeatMinutes=\nDoIfFound=yes\nOnceAday=2\n"
                                      "NumberOfDays=0x10\nLoadWithWindows=0\nNeg= -5 \n"
                                      "Quoted=\"7\"\n");
    const ini::IniAccessor accessor(path);
    // The key exists but its value is empty, which counts as no number: the default 15 comes back,
    // not 0.
    EXPECT_EQ(accessor.ReadInteger("settings", "RepeatMinutes", 15), 15);
    EXPECT_EQ(accessor.ReadInteger("settings", "Missing", 15), 15);
    // The 0x prefix selects base 16, so 0x10 is 16.
    EXPECT_EQ(accessor.ReadInteger("settings", "NumberOfDays", 1), 16);
    EXPECT_EQ(accessor.ReadInteger("settings", "Neg", 1), -5);
    EXPECT_EQ(accessor.ReadInteger("settings", "Quoted", 1), 7);
    // "yes" is not a number, so the default decides. Asking with both defaults proves it; one call
    // alone could pass by reading "yes" as true.
    EXPECT_TRUE(accessor.ReadBool("settings", "DoIfFound", true));
    EXPECT_FALSE(accessor.ReadBool("settings", "DoIfFound", false));
    // A number other than zero is true, not just 1.
    EXPECT_TRUE(accessor.ReadBool("settings", "OnceAday", false));
    EXPECT_FALSE(accessor.ReadBool("settings", "LoadWithWindows", true));
}

TEST(IniReadSection, EveryKeyTakesTheFirstLineOfItsName)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    // K=2 and J=y repeat earlier names in another case and lose to k=1 and j=x. ";k" is a key of
    // its own, and m=4 sits in a second [s], which is not read.
    testsupport::WriteWholeFile(path, "[s]\nk=1\nj=x\nK=2\n;k=3\nJ=y\nn=0x10\nb=0\n[s]\nm=4\n");
    const ini::IniAccessor accessor(path);
    // Keys asked twice, or in another case, or found after the others all have their line.
    const ini::SectionValues values =
        accessor.ReadSection(" S ", {"K", "j", ";k", "k", "m", "n", "b", "B", " k "});
    EXPECT_EQ(values.ReadString("K", kDefault), "1");
    EXPECT_EQ(values.ReadString("k", kDefault), "1");
    EXPECT_EQ(values.ReadString(" k ", kDefault), "1");
    EXPECT_EQ(values.ReadString("j", kDefault), "x");
    EXPECT_EQ(values.ReadString(";k", kDefault), "3");
    EXPECT_EQ(values.ReadString("m", kDefault), kDefault);
    EXPECT_EQ(values.ReadInteger("n", 1), 16);
    EXPECT_EQ(values.ReadInteger("m", 7), 7);
    EXPECT_FALSE(values.ReadBool("b", true));
    EXPECT_FALSE(values.ReadBool("B", true));
    EXPECT_TRUE(values.ReadBool("m", true));
    // A key that was not asked for is a mistake of the caller, not a missing key.
    EXPECT_THROW(values.ReadString("x", kDefault), std::logic_error);
}

TEST(IniReadSections, ListsEveryHeaderInFileOrder)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    // The mark precedes a key line here, so no header is affected. "; [commented]" doesn't begin
    // with a bracket, "[Open" has no closing one and "[]" has no name, so all three are left out.
    // SETTINGS is listed although it repeats settings in another case, and "[[x]]" gives "[x]"
    // because the name runs to the last bracket.
    testsupport::WriteWholeFile(path, "\xef\xbb\xbfx=1\n[settings]\nk=v\n; [commented]\n"
                                      "[ Office ] junk\n[Open\n[home]\n[SETTINGS]\n[]\n[a]b]\n"
                                      ";k=v\n[[x]]\n");
    const ini::IniAccessor accessor(path);
    EXPECT_EQ(accessor.ReadSectionNames(),
              (std::vector<std::string>{"settings", "Office", "home", "SETTINGS", "a]b", "[x]"}));
}

TEST(IniReadSections, ListEndsWhereTheBufferIsFull)
{
    // 1023 names of 15 characters take 16368 bytes with their NULs; a name of 14 then fills
    // the buffer exactly with the list's final NUL, and nothing after it fits.
    std::string file;
    std::vector<std::string> expected;
    for (int i = 0; i < 1023; ++i) {
        // "profile-" and seven digits make 15 characters, so 16 bytes hold the name and its NUL
        // without truncation.
        char name[16];
        std::snprintf(name, sizeof name, "profile-%07d", i);
        expected.emplace_back(name);
        file += "[" + expected.back() + "]\n";
    }
    // 16368 + 14 + 1 for its NUL + 1 for the final NUL = 16384, the whole buffer.
    expected.emplace_back(14, 'e');
    file += "[" + expected.back() + "]\n[x]\n[y]\n";

    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    testsupport::WriteWholeFile(path, file);
    const ini::IniAccessor accessor(path);
    EXPECT_EQ(accessor.ReadSectionNames(), expected);
    const ini::SectionList list = accessor.ReadSectionList();
    EXPECT_EQ(list.listed, expected);
    EXPECT_EQ(list.beyond, (std::vector<std::string>{"x", "y"}));

    // A name already listed stays listed; with names beyond the list no new one is seen.
    EXPECT_TRUE(ini::SectionListWouldHold(list, " PROFILE-0000000 "));
    EXPECT_FALSE(ini::SectionListWouldHold(list, "z"));
    // x is in the file but beyond the list, so it is treated like a name that isn't there.
    EXPECT_FALSE(ini::SectionListWouldHold(list, "x"));
}

TEST(IniReadSections, ANewNameFitsOnlyWhileTheListHoldsIt)
{
    // 1023 names take 16368 bytes of the list's 16384 with its final NUL: 15 are left, so a
    // new name of 14 characters and its NUL fill the list exactly, and one of 15 is too long.
    ini::SectionList list;
    for (int i = 0; i < 1023; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "profile-%07d", i);
        list.listed.emplace_back(name);
    }
    EXPECT_TRUE(ini::SectionListWouldHold(list, std::string(14, 'n')));
    // Outer blanks are dropped before the length is counted: 18 characters are passed, 14 count.
    EXPECT_TRUE(ini::SectionListWouldHold(list, "  " + std::string(14, 'n') + "  "));
    EXPECT_FALSE(ini::SectionListWouldHold(list, std::string(15, 'n')));
    // Nothing is left once the blanks are dropped, and an empty name is never listed, however much
    // room there is.
    EXPECT_FALSE(ini::SectionListWouldHold(list, "   "));
    // In an empty list the name needs its own NUL and the final one: 16382 + 2 = 16384 fits, while
    // 16383 + 2 is one byte too many.
    EXPECT_TRUE(ini::SectionListWouldHold({}, std::string(16382, 'n')));
    EXPECT_FALSE(ini::SectionListWouldHold({}, std::string(16383, 'n')));
}

} // namespace
