/*
 * Runs the Store against real INI files and compares either its record or the exact bytes on disk.
 * The fixture gives each of its tests a fresh config home and a fresh Store. Settings and profiles
 * fill separate halves of the one record a Store holds, so tests often preset fields to see which
 * of them a load overwrites. Where a test must prove that a value reached the disk, it reads the
 * file itself or loads it through a second Store. The last test has no fixture and may start the
 * test program again as a child with fewer rights.
 */
#include "common/ini/write_error.h"
#include "common/platform/paths.h"
#include "lsc/core/debug_log.h"
#include "lsc/core/store.h"
#include "tests/support/temp_world.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace lsc {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// The world is declared before the store, so it is built first and destroyed last, and the config
// home is in place for as long as the store lives. GoogleTest makes a new fixture for each test,
// so no record or file carries over.
class StoreTest : public testing::Test
{
protected:
    std::string DataFolder() const { return m_world.ConfigHome() + "/Lanscout"; }
    std::string IniFile() const { return DataFolder() + "/Lanscout.ini"; }

    // Replaces the whole file. The folder is made here because a test may call this before the
    // store has done anything that would create it.
    void WriteIni(const std::string& content)
    {
        fs::create_directories(DataFolder());
        WriteWholeFile(IniFile(), content);
    }

    testsupport::TempWorld m_world;
    Store m_store;
};

TEST_F(StoreTest, FirstStartCreatesFolderAndEmptyFileAndGivesDefaults)
{
    m_store.LoadSettings();

    ASSERT_TRUE(fs::is_regular_file(IniFile()));
    // Loading creates the file but does not write the defaults into it; they exist in the record
    // alone.
    EXPECT_EQ(fs::file_size(IniFile()), 0u);
    // This is a reference to the store's own record, so the loads further down show through it
    // without fetching it again.
    const TIniRec& r = m_store.Record();
    EXPECT_TRUE(r.LoadWithWindows);
    EXPECT_FALSE(r.StayInMemory);
    EXPECT_EQ(r.RepeatMinutes, 15);
    EXPECT_TRUE(r.HideBatch);
    EXPECT_TRUE(r.ShowIcon);
    EXPECT_EQ(r.DefaultEditor, "notepad.exe");
    // The default folder depends on where the test program lies, so it is worked out here; the
    // checks below also require that it ends in a path separator.
    const std::string programFolder = platform::FolderOf(platform::GetExecutablePath());
    ASSERT_FALSE(programFolder.empty());
    EXPECT_EQ(r.DefaultExecDir, programFolder);
#ifdef _WIN32
    EXPECT_EQ(r.DefaultExecDir.back(), '\\');
#else
    EXPECT_EQ(r.DefaultExecDir.back(), '/');
#endif

    // A profile that is not in the file loads without an error: it takes the name asked for and
    // the default of each field.
    m_store.LoadProfile("Home");
    EXPECT_EQ(r.ProfileName, "Home");
    EXPECT_EQ(r.HostName, "");
    EXPECT_EQ(r.Execute, "");
    EXPECT_EQ(r.Parameters, "");
    EXPECT_TRUE(r.DoIfFound);
    EXPECT_FALSE(r.OnceAday);
    EXPECT_EQ(r.NumberOfDays, 1);
    EXPECT_EQ(r.LastRunDate, "");

    // The list stays empty, which shows that loading Home did not create a section for it.
    m_store.ListSections();
    EXPECT_TRUE(m_store.SectionNames().empty());
    EXPECT_EQ(m_store.IniFallbackNotice(), "");
}

// One reading rule: the lines placed under [settings] and under [Home], and a function that turns
// the field in question into text. Cases about a profile leave the settings lines empty and the
// other way round.
struct EncodingCase
{
    const char* name;
    std::string settingsLines;
    std::string profileLines;
    std::function<std::string(const TIniRec&)> field;
    std::string expected;
};

// Turns a flag into text, so that flags, numbers and strings can share one comparison.
std::string Str(bool b)
{
    return b ? "true" : "false";
}

// The file's place is found once; a folder removed while the program runs is made again by
// the next operation, read or write, and by the next line of the log.
TEST_F(StoreTest, RemovedDataFolderIsMadeAgainByTheNextOperation)
{
    m_store.LoadSettings();
    ASSERT_TRUE(fs::exists(IniFile()));
    const std::string log = DataFolder() + "/Lanscout.log";
    // The log has to come last. Each round wipes the folder, so a log line written earlier would
    // be gone by the time it is read after the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"LoadProfile", [&] { m_store.LoadProfile("p"); }},
        {"ListSections", [&] { m_store.ListSections(); }},
        {"SaveLastRunDate", [&] { m_store.SaveLastRunDate("p"); }},
        {"debug log", [&] { AppendToDebugLog("Load : p"); }},
    };
    for (const auto& [name, operation] : operations) {
        fs::remove_all(DataFolder());
        operation();
        // Either file will do, because the store operations bring back the INI file while the log
        // line brings back the log.
        EXPECT_TRUE(fs::exists(IniFile()) || fs::exists(log)) << name;
    }
    EXPECT_NE(ReadWholeFile(log).find("\tLoad : p\r\n"), std::string::npos);
    // Making the folder again is not a fallback, so there is nothing to tell the user.
    EXPECT_EQ(m_store.IniFallbackNotice(), "");
}

// The look that finds the file also tells whether its parse still shows it, so each way
// another program changes the file is seen by the next load: at rest, where the file's stamp
// alone is trusted, and just after a change, where its bytes are compared.
TEST_F(StoreTest, ChangesOfOtherProgramsAreSeenByTheNextLoad)
{
    WriteIni("[p]\nHostName=alpha\n");
    // Puts more than two seconds between the write and the first load, so that the file counts as
    // at rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    m_store.LoadProfile("p");
    // The second load meets an unchanged file and has to give the same answer.
    m_store.LoadProfile("p");
    ASSERT_EQ(m_store.Record().HostName, "alpha");

    // As an editor that writes into the file rather than replacing it.
    const auto overwrite = [&](const std::string& content) {
        // Opening for both input and output keeps the file and does not truncate it, so the new
        // text must be as long as the old. The names used, alpha to delta, have five letters each,
        // which keeps the file at 19 bytes and its size no clue. The temporary stream closes at
        // the end of the statement, so the bytes are written before the next load.
        std::fstream(IniFile(), std::ios::in | std::ios::out | std::ios::binary) << content;
    };
    // The last change follows the rename without a pause, so it covers the case where the file has
    // only just changed.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"in place, same size", [&] { overwrite("[p]\nHostName=bravo\n"); }},
        {"renamed over",
         [&] {
             WriteWholeFile(DataFolder() + "/new.ini", "[p]\nHostName=carol\n");
             fs::rename(DataFolder() + "/new.ini", IniFile());
         }},
        {"in place, right after", [&] { overwrite("[p]\nHostName=delta\n"); }},
    };
    for (const auto& [name, change] : changes) {
        // This has to be a copy, because the load below overwrites the record.
        const std::string before = m_store.Record().HostName;
        change();
        m_store.LoadProfile("p");
        EXPECT_NE(m_store.Record().HostName, before) << name;
        // Differing from the old value is not enough; the text rebuilt from the record must equal
        // what the file holds now.
        EXPECT_EQ("[p]\nHostName=" + m_store.Record().HostName + "\n", ReadWholeFile(IniFile()))
            << name;
    }
}

TEST_F(StoreTest, ValueEncodingsReadAsStored)
{
    // Longer than the 2047 characters that a read value may have, so the cut shows.
    const std::string longValue(3000, 'v');
    // A flag is true for a number other than 0, and text that is no number leaves the default. The
    // hexadecimal 0x10 reads as 16, while 99999999999 does not fit in 32 bits and gives the
    // default of 1. An empty number gives its default too, but an empty string stays empty. One
    // matching pair of quotes is taken off after the outer blanks are dropped, so blanks inside
    // the quotes survive.
    const std::vector<EncodingCase> cases = {
        {"yes keeps DoIfFound's default true", "", "DoIfFound=yes",
         [](const TIniRec& r) { return Str(r.DoIfFound); }, "true"},
        {"yes keeps OnceAday's default false", "", "OnceAday=yes",
         [](const TIniRec& r) { return Str(r.OnceAday); }, "false"},
        {"2 is true", "", "OnceAday=2", [](const TIniRec& r) { return Str(r.OnceAday); }, "true"},
        {"0 is false", "", "DoIfFound=0", [](const TIniRec& r) { return Str(r.DoIfFound); },
         "false"},
        {"hexadecimal day count", "", "NumberOfDays=0x10",
         [](const TIniRec& r) { return std::to_string(r.NumberOfDays); }, "16"},
        {"negative day count stays", "", "NumberOfDays= -3",
         [](const TIniRec& r) { return std::to_string(r.NumberOfDays); }, "-3"},
        {"too large day count gives default", "", "NumberOfDays=99999999999",
         [](const TIniRec& r) { return std::to_string(r.NumberOfDays); }, "1"},
        {"empty minutes give default", "RepeatMinutes=", "",
         [](const TIniRec& r) { return std::to_string(r.RepeatMinutes); }, "15"},
        {"empty exec dir stays empty", "DefaultExecDir=", "",
         [](const TIniRec& r) { return r.DefaultExecDir; }, ""},
        {"blanks-only editor reads empty", "DefaultEditor=   ", "",
         [](const TIniRec& r) { return r.DefaultEditor; }, ""},
        {"long value cut to 2047", "", "HostName=" + longValue,
         [](const TIniRec& r) { return r.HostName; }, longValue.substr(0, 2047)},
        {"blanks around value dropped", "", "HostName =  server 1  ",
         [](const TIniRec& r) { return r.HostName; }, "server 1"},
        {"double quotes stripped, inner blanks kept", "", "Execute=\" /opt/a b \"",
         [](const TIniRec& r) { return r.Execute; }, " /opt/a b "},
        {"single quotes stripped", "", "Parameters='-x'",
         [](const TIniRec& r) { return r.Parameters; }, "-x"},
        {"unmatched quote kept", "", "Parameters=\"-x",
         [](const TIniRec& r) { return r.Parameters; }, "\"-x"},
        {"key names ignore case", "", "lastrundate=01/02/24",
         [](const TIniRec& r) { return r.LastRunDate; }, "01/02/24"},
    };
    // The cases share one store, so each round also relies on the load noticing the rewritten file
    // and resetting the fields that the previous case had set.
    for (const EncodingCase& c : cases) {
        WriteIni("[settings]\n" + c.settingsLines + "\n[Home]\n" + c.profileLines + "\n");
        m_store.LoadSettings();
        m_store.LoadProfile("Home");
        EXPECT_EQ(c.field(m_store.Record()), c.expected) << c.name;
    }
}

TEST_F(StoreTest, PartialProfileReadsMissingKeysAsDefaultsAndLeavesSettingsHalf)
{
    WriteIni("[Work]\nHostName=fileserver\nNumberOfDays=7\n");
    // These values are not in the file. The first two belong to the settings and must survive a
    // profile load; the third belongs to the profile and must be replaced by its default.
    TIniRec& r = m_store.Record();
    r.RepeatMinutes = 42;
    r.DefaultEditor = "vi";
    r.Execute = "left over";

    m_store.LoadProfile("work");

    // The section is found without regard to letter case, but the record keeps the spelling of the
    // caller, not that of the file.
    EXPECT_EQ(r.ProfileName, "work");
    EXPECT_EQ(r.HostName, "fileserver");
    EXPECT_EQ(r.NumberOfDays, 7);
    EXPECT_EQ(r.Execute, "");
    EXPECT_TRUE(r.DoIfFound);
    EXPECT_FALSE(r.OnceAday);
    EXPECT_EQ(r.RepeatMinutes, 42);
    EXPECT_EQ(r.DefaultEditor, "vi");
}

TEST_F(StoreTest, ListSectionsKeepsFileOrderWithSettingsFirst)
{
    WriteIni("[settings]\nShowIcon=0\n[Work]\nHostName=w\n; note\n[Home]\n");
    m_store.ListSections();
    // Sections appear in file order, and the comment line among them is not mistaken for one.
    EXPECT_EQ(m_store.SectionNames(), (std::vector<std::string>{"settings", "Work", "Home"}));

    // The list is a cache: only the next ListSections sees a profile saved meanwhile.
    m_store.SaveProfile("Cafe");
    // The profile is in the file by now, but the list still has its three names.
    EXPECT_EQ(m_store.SectionNames().size(), 3u);
    m_store.ListSections();
    EXPECT_EQ(m_store.SectionNames(),
              (std::vector<std::string>{"settings", "Work", "Home", "Cafe"}));
}

TEST_F(StoreTest, ANameTheSectionListCannotHoldIsToldBeforeItIsSaved)
{
    // 1,259 names of 12 characters take 16,368 bytes of the list with its final NUL: a name
    // of 15 characters and its NUL fill the list, one of 16 would be lost from it.
    std::string ini;
    for (int i = 1; i <= 1259; ++i) {
        char name[16];
        // The number is padded to four digits so that each name has 12 characters, on which the
        // sum above depends.
        std::snprintf(name, sizeof name, "profile %04d", i);
        ini.append("[").append(name).append("]\n");
    }
    WriteIni(ini);
    const std::string fits(15, 'f');
    const std::string lost(16, 'l');
    // With its NUL the shorter name takes 16 bytes, and 16,368 plus 16 makes 16,384, the full
    // list. The longer one needs 17 and goes one byte over.
    EXPECT_TRUE(m_store.SectionListWouldHold(fits));
    EXPECT_FALSE(m_store.SectionListWouldHold(lost));

    // Saving does not refuse the name. The profile reaches the file, but it is reported through
    // SectionsBeyondList instead of the ordinary list.
    m_store.SaveProfile(lost);
    m_store.ListSections();
    EXPECT_EQ(m_store.SectionNames().size(), 1259U);
    EXPECT_EQ(m_store.SectionsBeyondList(), std::vector<std::string>{lost});
    // Behind a name beyond the list, even one that would fit is lost; a listed one stays.
    EXPECT_FALSE(m_store.SectionListWouldHold(fits));
    // The stored name is written in lower case, so this also shows that a listed name is
    // recognised in other letter case.
    EXPECT_TRUE(m_store.SectionListWouldHold("Profile 0001"));
}

TEST_F(StoreTest, ProfileNamedSettingsInOtherCaseIsTheSettingsSection)
{
    WriteIni("[settings]\nRepeatMinutes=30\n");
    m_store.Record().HostName = "laptop";

    // Profile keys go into the existing [settings] section, as its name matches without regard to
    // letter case. Adding a second section would make the outcome of later reads depend on which
    // one is found first.
    m_store.SaveProfile("Settings");

    m_store.ListSections();
    EXPECT_EQ(m_store.SectionNames(), std::vector<std::string>{"settings"});
    m_store.LoadSettings();
    // The settings key that was already there survives the profile keys written beside it.
    EXPECT_EQ(m_store.Record().RepeatMinutes, 30);
    // Cleared so that the value checked below can come only from the file.
    m_store.Record().HostName.clear();
    m_store.LoadProfile("SETTINGS");
    EXPECT_EQ(m_store.Record().HostName, "laptop");
}

TEST_F(StoreTest, EraseProfileRemovesOnlyThatSection)
{
    // The text mixes CRLF line ends, comments, a blank line and a last line without a line end, so
    // a rewrite that tidied up other sections would show.
    const std::string before = "[settings]\r\nRepeatMinutes = 30\r\n; keep me\r\n"
                               "[Work]\r\nHostName=w\r\n; about work\r\n"
                               "[Home]\r\nHostName=h\r\n\r\n[Tail]\r\nX=1";
    // The comment inside [Work] goes with its section, since the cut runs from that header up to
    // the next one. The comment above the header belongs to [settings] and stays.
    const std::string after = "[settings]\r\nRepeatMinutes = 30\r\n; keep me\r\n"
                              "[Home]\r\nHostName=h\r\n\r\n[Tail]\r\nX=1";
    WriteIni(before);
    m_store.Record().HostName = "unchanged";

    // An empty name and a missing section are both accepted quietly and leave the bytes alone.
    m_store.EraseProfile("");
    EXPECT_EQ(ReadWholeFile(IniFile()), before) << "empty name";
    m_store.EraseProfile("Nowhere");
    EXPECT_EQ(ReadWholeFile(IniFile()), before) << "missing section";

    m_store.EraseProfile("WORK");
    EXPECT_EQ(ReadWholeFile(IniFile()), after);
    // Erasing touches the file and not the record, even though the record may still hold values of
    // that profile.
    EXPECT_EQ(m_store.Record().HostName, "unchanged");
}

TEST_F(StoreTest, SaveWritesTheSevenKeysInOrder)
{
    TIniRec& r = m_store.Record();
    // The section is named by the argument of SaveProfile, so this name must not turn up in the
    // file.
    r.ProfileName = "NotThisOne";
    r.HostName = "srv";
    r.Execute = "/opt/run.sh";
    r.Parameters = "-a \"b\"";
    r.DoIfFound = false;
    r.OnceAday = true;
    r.NumberOfDays = -2;
    r.LastRunDate = "01/02/24";
    r.LoadWithWindows = false;
    r.StayInMemory = true;
    r.RepeatMinutes = 120;
    r.HideBatch = false;
    r.ShowIcon = true;
    r.DefaultEditor = "notepad.exe";
    r.DefaultExecDir = "/opt/lsc/";

    // The file starts without sections and new ones are added at its end, so the order of these
    // two calls decides the order of the text expected below.
    m_store.SaveProfile("Office");
    m_store.SaveSettings();

    EXPECT_EQ(ReadWholeFile(IniFile()), "[Office]\n"
                                        "HostName=srv\n"
                                        "Execute=/opt/run.sh\n"
                                        "Parameters=-a \"b\"\n"
                                        "DoIfFound=0\n"
                                        "OnceAday=1\n"
                                        "NumberOfDays=-2\n"
                                        "LastRunDate=01/02/24\n"
                                        "[settings]\n"
                                        "LoadWithWindows=0\n"
                                        "StayInMemory=1\n"
                                        "RepeatMinutes=120\n"
                                        "HideBatch=0\n"
                                        "ShowIcon=1\n"
                                        "DefaultEditor=notepad.exe\n"
                                        "DefaultExecDir=/opt/lsc/\n");

    // A second store has nothing in memory, so what it returns must have come from the file.
    Store other;
    other.LoadProfile("Office");
    other.LoadSettings();
    // Saving left the name in the record as it was, whereas loading sets it to the profile asked
    // for; without this line the records would differ in that field.
    r.ProfileName = "Office";
    const TIniRec& o = other.Record();
    // The fields are listed by hand, so one added to the record is not compared until it is added
    // to both lists.
    EXPECT_EQ(std::tie(o.ProfileName, o.HostName, o.Execute, o.Parameters, o.DoIfFound, o.OnceAday,
                       o.NumberOfDays, o.LastRunDate, o.LoadWithWindows, o.StayInMemory,
                       o.RepeatMinutes, o.HideBatch, o.ShowIcon, o.DefaultEditor, o.DefaultExecDir),
              std::tie(r.ProfileName, r.HostName, r.Execute, r.Parameters, r.DoIfFound, r.OnceAday,
                       r.NumberOfDays, r.LastRunDate, r.LoadWithWindows, r.StayInMemory,
                       r.RepeatMinutes, r.HideBatch, r.ShowIcon, r.DefaultEditor,
                       r.DefaultExecDir));
}

TEST_F(StoreTest, DataFolderIsNamedAfterTheBaseName)
{
    struct Case
    {
        const char* baseName;
        const char* folder;
    };
    // The folders in front are dropped, then everything from the first dot on, then the outer
    // blanks. The second name thus loses both of its endings, and the third goes from " My Tool "
    // to My Tool with its inner blank kept.
    const Case cases[] = {
        {"Lanscout", "Lanscout"},
        {"/opt/lsc/Lanscout.bin.old", "Lanscout"},
        {"bin/ My Tool .exe", "My Tool"},
    };
    for (const Case& c : cases) {
        const std::string expected = m_world.ConfigHome() + "/" + c.folder + "/data.ini";
        EXPECT_EQ(ResolveDataFile(c.baseName, "data.ini"), expected) << c.baseName;
        // Resolving a path also creates the file, since finding a usable place includes opening it
        // for writing.
        EXPECT_TRUE(fs::is_regular_file(expected)) << c.baseName;
    }
}

TEST_F(StoreTest, UnusableDataFolderFallsBackToWorkingDirectory)
{
    // With a plain file standing where the config home should be, no folder can be made beneath
    // it, and this holds for root too.
    const std::string blocker = m_world.Root() / "not-a-folder";
    WriteWholeFile(blocker, "");
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", blocker);
    const testsupport::TempDir cwd;
    // Declared after the folder it enters, so it is undone before that folder is destroyed.
    const testsupport::ScopedWorkingDirectory inCwd(cwd.Path());

    const std::string path = ResolveDataFile(kProductName, kIniFileName);
    // The expected path is made canonical, because the temporary folder may be reached through a
    // symbolic link while the result is the resolved path.
    EXPECT_EQ(path, (fs::canonical(cwd.Path()) / "Lanscout.ini").string());
    ASSERT_TRUE(fs::is_regular_file(cwd / "Lanscout.ini"));

    // This store was built before the config home was changed, yet it falls back as well, so it
    // settles the place of its file when first used and not when constructed.
    m_store.Record().RepeatMinutes = 5;
    m_store.SaveSettings();
    Store other;
    other.LoadSettings();
    EXPECT_EQ(other.Record().RepeatMinutes, 5);
    EXPECT_NE(ReadWholeFile(cwd / "Lanscout.ini").find("RepeatMinutes=5"), std::string::npos);
    // The fallback is told, naming both files, so a user can find out why the profiles they
    // keep in the per-user file do not run.
    const std::string notice =
        "cannot open " + blocker + "/Lanscout/Lanscout.ini for writing; using " + path + " instead";
    EXPECT_EQ(m_store.IniFallbackNotice(), notice);
    EXPECT_EQ(other.IniFallbackNotice(), notice);
}

TEST_F(StoreTest, NoUsablePathReadsDefaultsAndRefusesWrites)
{
    const std::string blocker = m_world.Root() / "not-a-folder";
    WriteWholeFile(blocker, "");
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", blocker);
    const testsupport::TempDir cwd;
    // A directory where the bare file would go cannot be opened as a file, even by root.
    fs::create_directory(cwd / "Lanscout.ini");
    const testsupport::ScopedWorkingDirectory inCwd(cwd.Path());

    // An empty path stands for having no place at all, as neither the per-user file nor the one in
    // the working directory can be opened.
    EXPECT_EQ(ResolveDataFile(kProductName, kIniFileName), "");
    m_store.LoadSettings();
    EXPECT_EQ(m_store.IniFallbackNotice(),
              "cannot open " + blocker + "/Lanscout/Lanscout.ini nor "
                  + (fs::canonical(cwd.Path()) / "Lanscout.ini").string()
                  + " for writing; no settings or profiles are read or saved");

    // Values other than the defaults are set first, so the checks below prove that a load without
    // a file resets the fields and does not merely leave them alone.
    TIniRec& r = m_store.Record();
    r.RepeatMinutes = 99;
    r.ShowIcon = false;
    r.HostName = "h";
    m_store.LoadSettings();
    m_store.LoadProfile("Home");
    m_store.ListSections();
    EXPECT_EQ(r.RepeatMinutes, 15);
    EXPECT_TRUE(r.ShowIcon);
    EXPECT_EQ(r.HostName, "");
    EXPECT_TRUE(m_store.SectionNames().empty());

    // Reads fall back to defaults without complaint, but a write that cannot be kept has to throw,
    // or the user would believe it was saved.
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"SaveSettings", [&] { m_store.SaveSettings(); }},
        {"SaveProfile", [&] { m_store.SaveProfile("Home"); }},
        {"EraseProfile", [&] { m_store.EraseProfile("Home"); }},
    };
    for (const auto& [name, write] : writes) {
        // The exception is caught by hand because its message is checked too. With no path
        // resolved, the message can give just the bare file name.
        try {
            write();
            ADD_FAILURE() << name << " did not throw";
        } catch (const ini::WriteError& e) {
            EXPECT_STREQ(e.what(), "Unable to write to Lanscout.ini") << name;
        }
    }
    // An empty name asks for nothing to be erased, so it does not fail even where writing is
    // impossible.
    EXPECT_NO_THROW(m_store.EraseProfile(""));
}

TEST_F(StoreTest, ValueThatWouldBreakTheFileIsRefusedAndNothingIsWritten)
{
    const std::string before = "[Home]\nHostName=old\n";
    WriteIni(before);
    m_store.Record().HostName = "new";
    // Written as it stands, the line break would end the value and turn the rest into a section
    // header of its own.
    m_store.Record().LastRunDate = "01/02/24\n[settings]";

    EXPECT_THROW(m_store.SaveProfile("Home"), ini::WriteError);
    // HostName comes before LastRunDate in the saved order and is valid by itself, yet its old
    // value remains, so a refused save leaves no part of the profile behind.
    EXPECT_EQ(ReadWholeFile(IniFile()), before);
}

TEST_F(StoreTest, SaveLastRunDateWritesThatKeyAlone)
{
    WriteIni("[Home]\nHostName=h\nParameters=typed meanwhile\n[Work]\nHostName=w\n");
    TIniRec& r = m_store.Record();
    // The record differs from the file on purpose. If the whole profile were saved, these older
    // values would overwrite what was typed into the file since the load.
    r.HostName = "loaded before";
    r.Parameters = "loaded before";
    r.LastRunDate = "01/02/24";

    // The first call finds [Home] despite the letter case and adds the key at the end of that
    // section. The second finds no section and creates one that holds this key alone.
    m_store.SaveLastRunDate("home");
    m_store.SaveLastRunDate("New");

    EXPECT_EQ(ReadWholeFile(IniFile()),
              "[Home]\nHostName=h\nParameters=typed meanwhile\nLastRunDate=01/02/24\n"
              "[Work]\nHostName=w\n[New]\nLastRunDate=01/02/24\n");
}

// A hand-edited name that the profile page would not let a user type is still listed, loaded
// and saved, so a scan never stops at it.
TEST_F(StoreTest, EveryListedNameIsSavedAndLoadedBack)
{
    // The last closing bracket of the line ends the name, so [a]b] is the section a]b and [[x]] is
    // the section [x].
    WriteIni("[Office [2nd floor]]\nHostName=o\n[a]b]\nHostName=a\n[[x]]\nHostName=x\n");
    m_store.ListSections();
    const std::vector<std::string> names = {"Office [2nd floor]", "a]b", "[x]"};
    // This is an assertion because the loops below load and save by these names.
    ASSERT_EQ(m_store.SectionNames(), names);
    for (const std::string& name : names) {
        m_store.LoadProfile(name);
        m_store.Record().HostName += " saved";
        m_store.Record().LastRunDate = "01/02/24";
        EXPECT_NO_THROW(m_store.SaveProfile(name)) << name;
        // Both ways of saving have to find the section again; if one failed to, it would add a
        // duplicate, which the list read by the second store would show.
        EXPECT_NO_THROW(m_store.SaveLastRunDate(name)) << name;
    }
    Store other;
    other.ListSections();
    EXPECT_EQ(other.SectionNames(), names);
    for (const std::string& name : names) {
        other.LoadProfile(name);
        // The original host names are one letter long, so dropping the first character leaves what
        // was appended.
        EXPECT_EQ(other.Record().HostName.substr(1), " saved") << name;
        EXPECT_EQ(other.Record().LastRunDate, "01/02/24") << name;
    }
}

TEST_F(StoreTest, ByteOrderMarkDoesNotHideTheSettings)
{
    // The file starts with the three bytes of the UTF-8 byte order mark. If they were taken as
    // part of the first line, the header would not be recognised and RepeatMinutes would read as
    // 15.
    WriteIni("\xef\xbb\xbf[settings]\r\nRepeatMinutes=30\r\n");
    m_store.LoadSettings();
    EXPECT_EQ(m_store.Record().RepeatMinutes, 30);
    m_store.Record().ShowIcon = false;
    m_store.SaveSettings();
    const std::string after = ReadWholeFile(IniFile());
    // The mark, the CRLF line ends and the existing lines stay at the front, with the newly saved
    // keys following them.
    EXPECT_TRUE(after.starts_with("\xef\xbb\xbf[settings]\r\nRepeatMinutes=30\r\n")) << after;
    // The first and the last occurrence are the same one, so saving did not append a second
    // [settings] section.
    EXPECT_EQ(after.find("[settings]"), after.rfind("[settings]")) << after;
    m_store.ListSections();
    EXPECT_EQ(m_store.SectionNames(), std::vector<std::string>{"settings"});
}

TEST_F(StoreTest, QuotedValuesComeBackAsSaved)
{
    // Loading takes off an outer pair of quotes, so a value that has one of its own needs
    // protection when saved. Without it, the parameters here would come back starting with file
    // one.txt and ending in file two.txt, their outer quotes lost, and the date of two quotes
    // would come back empty.
    TIniRec& r = m_store.Record();
    r.HostName = "'quoted host'";
    r.Execute = "\"/opt/my tools/run.sh\"";
    r.Parameters = "\"file one.txt\" \"file two.txt\"";
    r.LastRunDate = "\"\"";
    m_store.SaveProfile("Home");

    Store other;
    other.LoadProfile("Home");
    EXPECT_EQ(other.Record().HostName, r.HostName);
    EXPECT_EQ(other.Record().Execute, r.Execute);
    EXPECT_EQ(other.Record().Parameters, r.Parameters);
    EXPECT_EQ(other.Record().LastRunDate, r.LastRunDate);
}

// Set in the environment of the child process. It makes the child run the check directly, so that
// it does not start yet another child if permissions still seem to be bypassed.
constexpr const char* kUnprivilegedChild = "LSC_STORE_TEST_UNPRIVILEGED";

// A folder the user may not write to refuses the commit; the message names the full path.
void ExpectRefusedWriteNamesThePath()
{
    const testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    const std::string file = folder + "/Lanscout.ini";
    fs::create_directories(folder);
    WriteWholeFile(file, "[settings]\nRepeatMinutes=30\n");
    // The rights are taken away after the file has been written. The folder can still be searched
    // and its file read, so the load below works and the refusal falls on the save.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    Store store;
    store.LoadSettings();
    store.Record().RepeatMinutes = 31;
    try {
        store.SaveSettings();
        ADD_FAILURE() << "SaveSettings did not throw";
    } catch (const ini::WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + file);
    }
    // The old content is intact, so the failed save did not truncate or partly rewrite the file.
    EXPECT_EQ(ReadWholeFile(file), "[settings]\nRepeatMinutes=30\n");
}

TEST(StoreWriteRefused, ThrowsWriteErrorWithThePath)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps the rights of a folder in its access control list, which "
                    "std::filesystem::permissions leaves alone";
#endif
    // An ordinary user, and the child started below, run the check in this process; root without
    // the variable goes on to start the child.
    if (!testsupport::BypassesFilePermissions() || std::getenv(kUnprivilegedChild)) {
        ExpectRefusedWriteNamesThePath();
        return;
    }
    // Root ignores the folder's permissions, so the case runs again in a child process
    // that has lost the right to override them.
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "running as root and setpriv is not installed";
    const testsupport::TempDir out;
    const std::string log = out / "child.log";
    // Taking the two capabilities out of the bounding set keeps the child from regaining them when
    // it is executed, even as root. The filter spells out this test's name, so renaming the test
    // means changing it here too.
    const std::string command = std::string(kUnprivilegedChild) + "=1 setpriv "
                                + "--bounding-set=-dac_override,-dac_read_search -- '"
                                + platform::GetExecutablePath()
                                + "' --gtest_filter=StoreWriteRefused.ThrowsWriteErrorWithThePath"
                                + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadWholeFile(log);
    EXPECT_EQ(status, 0) << output;
    // The exit status alone is not enough, because a filter that matches no test also ends with 0;
    // this line shows that the one test ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
} // namespace lsc
