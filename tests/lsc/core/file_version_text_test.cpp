/*
 * Checks the text lsc::FileVersionText makes of a program file's version numbers. Images with a
 * chosen version are built in memory, written to a temporary folder and read back by path. A file
 * without resources and a path with no file both give the all-zero text, so a caller gets a
 * printable version even then.
 */
#include "lsc/core/file_version_text.h"
#include "tests/common/platform/version_fixtures.h"
#include "tests/support/temp_world.h"

#include <gtest/gtest.h>

namespace {

TEST(FileVersionText, JoinsTheFourNumbersWithACapitalBuild)
{
    testsupport::TempDir dir;
    struct Case
    {
        const char* name;
        platform::FileVersion version;
        const char* expected;
    };
    // The fourth number goes into the brackets: {1, 3, 1, 10} reads "1.3.1 (Build 10)". 65535 is
    // the largest value a 16-bit part can hold.
    const Case cases[] = {
        {"example", {1, 3, 1, 10}, "1.3.1 (Build 10)"},
        {"build 0 is still shown", {2, 0, 7, 0}, "2.0.7 (Build 0)"},
        {"no leading zeros, largest numbers",
         {65535, 0, 65535, 65535},
         "65535.0.65535 (Build 65535)"},
    };
    for (const auto& c : cases) {
        const auto fixture = testfixtures::BuildPe({.fileVersion = c.version});
        testsupport::WriteWholeFile(dir / "lsc.exe",
                                    std::string(fixture.bytes.begin(), fixture.bytes.end()));
        EXPECT_EQ(lsc::FileVersionText(dir / "lsc.exe"), c.expected) << c.name;
    }
    const auto noVersion = testfixtures::BuildPe({.resources = testfixtures::PeResources::None});
    testsupport::WriteWholeFile(dir / "plain.exe",
                                std::string(noVersion.bytes.begin(), noVersion.bytes.end()));
    EXPECT_EQ(lsc::FileVersionText(dir / "plain.exe"), "0.0.0 (Build 0)");
    EXPECT_EQ(lsc::FileVersionText(dir / "missing"), "0.0.0 (Build 0)");
}

} // namespace
