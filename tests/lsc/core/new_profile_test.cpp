// "New profile"'s rules on a real INI file: the duplicate test against the file and the list
// the user sees, the names the file cannot hold, and the room left in the section list.

#include "common/ini/ini_accessor.h"
#include "lsc/core/new_profile.h"
#include "lsc/core/store.h"
#include "lsc/core/store_keys.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lsc {
namespace {

namespace fs = std::filesystem;
using testsupport::WriteWholeFile;

class NewProfileTest : public testing::Test
{
protected:
    void WriteIni(const std::string& content) const
    {
        fs::create_directories(m_world.ConfigHome() + "/Lanscout");
        WriteWholeFile(m_world.ConfigHome() + "/Lanscout/Lanscout.ini", content);
    }

    // A file whose section list has exactly `room` bytes left for one more name and its NUL.
    void WriteIniWithRoomFor(std::size_t room) const
    {
        std::string content = "[settings]\nShowIcon=1\n";
        std::size_t used = 1 + std::string("settings").size() + 1;
        for (int i = 0; used + 101 + room < ini::kSectionListBytes; ++i) {
            const std::string name = "p" + std::string(95, 'x') + std::to_string(1000 + i);
            content += "[" + name + "]\n";
            used += name.size() + 1;
        }
        const std::string last(ini::kSectionListBytes - used - room - 1, 'z');
        content += "[" + last + "]\n";
        WriteIni(content);
    }

    testsupport::TempWorld m_world;
    Store m_store;
};

TEST_F(NewProfileTest, JudgesTheNameAgainstTheFileAndTheListedNames)
{
    WriteIni("[settings]\nShowIcon=1\n[Home]\n[Office]\n");
    m_store.ListSections();
    // Another program adds one section and removes another after the list was read.
    WriteIni("[settings]\nShowIcon=1\n[Office]\n[Travel]\n");
    struct Case
    {
        const char* name;
        NewProfileVerdict verdict;
    };
    const Case cases[] = {
        {"", NewProfileVerdict::Ignore},
        {"oFFICE", NewProfileVerdict::Exists},
        {"travel", NewProfileVerdict::Exists},
        {"HOME", NewProfileVerdict::Exists},
        {"settings", NewProfileVerdict::Refused},
        {"Settings", NewProfileVerdict::Refused},
        {"a]b", NewProfileVerdict::Refused},
        {"[x", NewProfileVerdict::Refused},
        {" lead", NewProfileVerdict::Refused},
        {"trail ", NewProfileVerdict::Refused},
        {"tab\tin", NewProfileVerdict::Refused},
        {"del\x7f", NewProfileVerdict::Refused},
        {"Caf\xc3\xa9 Wi-Fi", NewProfileVerdict::Add},
        {"in side", NewProfileVerdict::Add},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeNewProfileName(m_store, c.name), c.verdict) << c.name;
    // The cache that the list shows is the one read before, untouched by the judging.
    EXPECT_EQ(m_store.SectionNames(), (std::vector<std::string>{"settings", "Home", "Office"}));
}

// The fit test agrees with the reader: a name that it lets through is listed once saved, and
// the name one byte longer, which it refuses, would not have been.
TEST_F(NewProfileTest, ANameIsRefusedExactlyWhenTheSectionListWouldLeaveItOut)
{
    WriteIniWithRoomFor(41);
    const std::string fits(40, 'f');
    const std::string tooLong(41, 'g');
    EXPECT_EQ(JudgeNewProfileName(m_store, fits), NewProfileVerdict::Add);
    EXPECT_EQ(JudgeNewProfileName(m_store, tooLong), NewProfileVerdict::NoRoom);
    EXPECT_NE(NewProfileMessage(NewProfileVerdict::NoRoom).find("16384 bytes"), std::string::npos);

    Store writer;
    writer.SaveProfile(tooLong);
    writer.ListSections();
    EXPECT_NE(writer.SectionNames().back(), tooLong);
    writer.EraseProfile(tooLong);
    writer.SaveProfile(fits);
    writer.ListSections();
    EXPECT_EQ(writer.SectionNames().back(), fits);

    // Once the list is full, even the shortest name finds no room.
    EXPECT_EQ(JudgeNewProfileName(m_store, "x"), NewProfileVerdict::NoRoom);
}

// A new profile holds what a section without any key reads as, and the messages are the page's.
TEST_F(NewProfileTest, ANewProfileReadsAsAnEmptySectionDoes)
{
    WriteIni("[Empty]\n");
    m_store.LoadProfile("Empty");
    const ProfileHalf fresh = NewProfile("Empty");
    EXPECT_EQ(fresh, m_store.Profile());
    EXPECT_TRUE(fresh.DoIfFound);
    EXPECT_FALSE(fresh.OnceAday);
    EXPECT_EQ(fresh.NumberOfDays, 1);
    EXPECT_EQ(fresh.LastRunDate, "");

    EXPECT_EQ(NewProfileMessage(NewProfileVerdict::Exists),
              "Profile name alreay exists, choose another profile name.");
    EXPECT_EQ(NewProfileMessage(NewProfileVerdict::Add), "");
    EXPECT_EQ(NewProfileMessage(NewProfileVerdict::Ignore), "");
}

} // namespace
} // namespace lsc
