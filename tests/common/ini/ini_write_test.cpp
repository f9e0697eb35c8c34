/*
 * Checks what ini::IniAccessor does to a file, byte for byte, when values are written and sections
 * erased. Edits stay in the accessor, where its own reads see them, until Commit puts them on
 * disk; the table cases follow that path and compare the whole file afterwards. Further tests
 * cover what happens around the commit: no rewrite when nothing changed, merging with another
 * writer, and symbolic links. The last ones check that names and values which would break the file
 * are refused with ini::WriteError, and that what is accepted reads back.
 */
#include "common/ini/ini_accessor.h"
#include "common/ini/write_error.h"
#include "common/text/text.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#ifndef _WIN32
#include <ostream>
#include <sys/stat.h>
#endif

namespace {

using namespace std::string_literals;
using Edit = std::function<void(ini::IniAccessor&)>;

// One edit of one file. The whole content is compared, so a case also proves that bytes outside
// the edit stay as they were.
struct WriteCase
{
    const char* name;
    std::string before;
    // A function instead of data, so that a case can chain several calls on the same accessor
    // before the single Commit.
    Edit edit;
    std::string after;
};

// Builds an edit to be run later. The lambda copies the three strings, since the parameters are
// gone by the time the test calls it.
Edit Set(std::string section, std::string key, std::string value)
{
    return [=](ini::IniAccessor& a) { a.WriteString(section, key, value); };
}

// Erasing a name that the file lacks is allowed and changes nothing, as the same-content test
// shows with "missing".
Edit Erase(std::string section)
{
    return [=](ini::IniAccessor& a) { a.EraseSection(section); };
}

// Runs two edits in order on one accessor, so the second sees the pending result of the first.
// Nesting gives longer chains: Both(a, Both(b, c)) runs a, b, c.
Edit Both(Edit first, Edit second)
{
    return [=](ini::IniAccessor& a) {
        first(a);
        second(a);
    };
}

// Line ends are part of what is checked: a new line takes the style the file already has, and an
// empty file gets LF. A new key goes after the last line of its section that is not blank, so in
// "x=1, ; about a, blank line, [b]" it lands between the comment and the blank line. A value that
// needs its quotes kept is stored with one more pair, because the reader strips one.
const WriteCase kWriteCases[] = {
    {"replaced in place keeping spelling and spacing", "[Settings]\r\nName = Alice  \r\nx=1\r\n",
     Set("settings", "name", "Bob"), "[Settings]\r\nName = Bob\r\nx=1\r\n"},
    {"value with leading blanks replaces the spacing", "[s]\nk= v\nName = Alice\n",
     Both(Set("s", "k", " v"), Set("s", "name", " Bob")), "[s]\nk= v\nName = Bob\n"},
    {"replaced value loses its quotes", "[s]\nk=\"old\"\n", Set("s", "k", "new"), "[s]\nk=new\n"},
    {"new key after trailing comments before blank lines", "[a]\nx=1\n; about a\n\n[b]\ny=2\n",
     Set("a", "z", "3"), "[a]\nx=1\n; about a\nz=3\n\n[b]\ny=2\n"},
    {"new key in a section of comments only", "[a]\n; nothing yet\n[b]\n", Set("a", "k", "v"),
     "[a]\n; nothing yet\nk=v\n[b]\n"},
    {"new key in an empty section", "[a]\n\n[b]\n", Set("a", "k", "v"), "[a]\nk=v\n\n[b]\n"},
    {"new key after a last line without line end", "[a]\nx=1", Set("a", "z", "3"),
     "[a]\nx=1\nz=3\n"},
    {"new section at the end without blank lines", "; top\n[a]\nx=1\n", Set("b", "k", "v"),
     "; top\n[a]\nx=1\n[b]\nk=v\n"},
    {"new section after a last line without line end", "[a]\nx=1", Set("b", "k", "v"),
     "[a]\nx=1\n[b]\nk=v\n"},
    {"new file gets lf", "", Set("b", "k", "v"), "[b]\nk=v\n"},
    {"crlf kept for new lines", "[a]\r\nx=1\r\n", Both(Set("a", "z", "3"), Set("b", "k", "v")),
     "[a]\r\nx=1\r\nz=3\r\n[b]\r\nk=v\r\n"},
    {"cr alone kept", "[s]\rk=v\r", Set("s", "j", "1"), "[s]\rk=v\rj=1\r"},
    {"first section of a name written", "[a]\nx=1\n[A]\ny=2\n", Set("a", "y", "3"),
     "[a]\nx=1\ny=3\n[A]\ny=2\n"},
    {"first key of a name written", "[a]\nk=1\nk=2\n", Set("a", "K", "3"), "[a]\nk=3\nk=2\n"},
    {"comment that looks like the key untouched", "[a]\n;k=1\n", Set("a", "k", "2"),
     "[a]\n;k=1\nk=2\n"},
    {"untouched bytes stay",
     "\xef\xbb\xbfjunk\n[a]\r\n  Name = Alice\r\n\r\n; c\r\nnot a key\r\n[Open\r\n#x=y\r\nu=?\r\n",
     Set("a", "#x", "z"),
     "\xef\xbb\xbfjunk\n[a]\r\n  Name = Alice\r\n\r\n; c\r\nnot a key\r\n[Open\r\n#x=z\r\nu=?\r\n"},
    {"nul value replaced whole", "[s]\nk=ab\0cd\nj=1\n"s, Set("s", "k", "x"), "[s]\nk=x\nj=1\n"},
    {"nul kept when another key is written", "[s]\nk=ab\0cd\n"s, Set("s", "j", "1"),
     "[s]\nk=ab\0cd\nj=1\n"s},
    {"erase removes header keys and comments only",
     "; head\n[a]\nx=1\n[b]\n; about b\ny=2\n\n[c]\nz=3\n", Erase("B"),
     "; head\n[a]\nx=1\n[c]\nz=3\n"},
    {"erase of the last section", "[a]\nx=1\n[b]\ny=2", Erase("b"), "[a]\nx=1\n"},
    {"erase takes the first of a name", "[a]\nx=1\n[a]\ny=2\n", Erase("a"), "[a]\ny=2\n"},
    {"erase keeps keys before any section", "k=v\n[a]\nx=1\n", Erase("a"), "k=v\n"},
    {"erase then write makes the section anew", "[a]\nx=1\n[b]\n",
     Both(Erase("a"), Set("a", "y", "2")), "[b]\n[a]\ny=2\n"},
    {"after an erase a later section of that name is the one written", "[a]\nx=1\n[b]\n[A]\ny=2\n",
     Both(Erase("a"), Set("a", "y", "3")), "[b]\n[A]\ny=3\n"},
    {"after an erase the sections around it are still found", "[a]\nx=1\n[b]\ny=2\n[c]\nz=3\n",
     Both(Erase("b"), Both(Set("c", "z", "4"), Set("a", "w", "5"))), "[a]\nx=1\nw=5\n[c]\nz=4\n"},
    {"integers and booleans", "",
     Both([](ini::IniAccessor& a) { a.WriteInteger("s", "n", -5); },
          [](ini::IniAccessor& a) {
              // Booleans are stored as 1 and 0, not as words.
              a.WriteBool("s", "t", true);
              a.WriteBool("s", "f", false);
          }),
     "[s]\nn=-5\nt=1\nf=0\n"},
    {"values with separators are kept", "", Set("s", "k", "a=b ; c # d \"q\""),
     "[s]\nk=a=b ; c # d \"q\"\n"},
    {"byte-order mark kept when a key is added", "\xef\xbb\xbf[settings]\nk=v\n",
     Set("settings", "j", "1"), "\xef\xbb\xbf[settings]\nk=v\nj=1\n"},
    {"byte-order mark kept when the first section is erased", "\xef\xbb\xbf[a]\nx=1\n[b]\n",
     Erase("a"), "\xef\xbb\xbf[b]\n"},
    {"section names with brackets", "", Both(Set("a]b", "k", "1"), Set("[x]", "k", "2")),
     "[a]b]\nk=1\n[[x]]\nk=2\n"},
    {"hand-edited name with brackets written in place", "[Office [2nd floor]]\nk=1\n",
     Set("Office [2nd floor]", "k", "2"), "[Office [2nd floor]]\nk=2\n"},
    {"blanks at a section name's ends dropped", "", Set(" s\t", "k", "v"), "[s]\nk=v\n"},
    {"value in matching quotes gets one more pair", "[s]\nk=old\n", Set("s", "k", "\"a b\" \"c\""),
     "[s]\nk=\"\"a b\" \"c\"\"\n"},
    {"writing what a quoted value reads as changes nothing", "[s]\nq=\"x\"\n", Set("s", "q", "x"),
     "[s]\nq=\"x\"\n"},
};

// Names the case in test listings, which would otherwise show its bytes.
void PrintTo(const WriteCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// Each case runs on a fixture object of its own, so its file starts from exactly the bytes given
// in before.
class IniWriteTest : public testing::TestWithParam<WriteCase>
{
protected:
    testsupport::TempDir m_dir;
};

TEST_P(IniWriteTest, ResultingBytes)
{
    const WriteCase& c = GetParam();
    const std::string path = m_dir / "test.ini";
    testsupport::WriteWholeFile(path, c.before);
    // The file has to exist with its starting bytes before this line, since the edits are applied
    // to what the accessor finds at the path.
    ini::IniAccessor accessor(path);
    c.edit(accessor);
    // Nothing reaches the disk until this call, so leaving it out would compare the unchanged
    // file.
    accessor.Commit();
    EXPECT_EQ(testsupport::ReadWholeFile(path), c.after) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rules, IniWriteTest, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& param) {
                             std::string name = param.param.name;
                             // Punctuation and blanks are not allowed in googletest names. Two
                             // case names that differ only in such characters would collide here
                             // and be rejected as duplicates.
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

#ifndef _WIN32
// Windows' stat gives no inode and no time finer than a second, which this test tells versions by.
struct FileIdentity
{
    // Changes when the file is replaced by another one, as happens when a temporary file is
    // renamed over it.
    ino_t inode;
    // Changes when the same file is written in place, which the inode alone would not show.
    timespec modified;
};

FileIdentity IdentityOf(const std::string& path)
{
    // The word struct is required, because the function stat has the same name and hides the type.
    struct stat info
    {
    };
    // A failure is recorded but the function goes on, and the zeroed structure then gives an
    // identity of zeros.
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return {info.st_ino, info.st_mtim};
}

TEST(IniWrite, SameContentWritesNothing)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    // Holds a spaced assignment and a quoted value, the two forms that a careless rewrite would
    // normalise even when the value stays the same.
    const std::string content = "[Settings]\nName = Alice\n[b]\nq=\"x\"\n";
    testsupport::WriteWholeFile(path, content);
    // An old modification time, so a rewrite within the same clock tick still shows.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now()
                                               - std::chrono::hours(1));
    const FileIdentity before = IdentityOf(path);

    // Four ways to end where the file began: the same value under another spelling, a change that
    // is undone before the commit, the plain text of a quoted value, and the erasing of a section
    // that does not exist.
    const Edit edits[] = {
        Set("settings", "name", "Alice"),
        Both(Set("settings", "name", "Bob"), Set("SETTINGS", "Name", "Alice")),
        Set("b", "q", "x"),
        Erase("missing"),
    };
    for (const Edit& edit : edits) {
        // A new accessor for each edit makes it start from the file on disk and not from the
        // pending state of the edit before.
        ini::IniAccessor accessor(path);
        edit(accessor);
        accessor.Commit();
    }
    const FileIdentity after = IdentityOf(path);
    // Inode and time are compared once after all the edits, so a rewrite by any one of them is
    // enough to fail.
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
    EXPECT_EQ(testsupport::ReadWholeFile(path), content);
    // Only test.ini may be in the folder: no temporary or lock file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
#endif

// Covers the three kinds of pending change at once: a replaced value, a new section and an erased
// one.
TEST(IniWrite, ReadsSeePendingWritesBeforeCommit)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    testsupport::WriteWholeFile(path, "[a]\nx=1\n[b]\ny=2\n");
    ini::IniAccessor accessor(path);
    accessor.WriteString("a", "x", "changed");
    accessor.WriteString("c", "z", "3");
    accessor.EraseSection("b");
    // Pending values are found with the same disregard for case as values from the file.
    EXPECT_EQ(accessor.ReadString("A", "X", ""), "changed");
    EXPECT_EQ(accessor.ReadInteger("c", "z", 0), 3);
    // A default other than the old value 2 shows that the erased section is really gone from the
    // accessor's view.
    EXPECT_EQ(accessor.ReadString("b", "y", "gone"), "gone");
    EXPECT_EQ(accessor.ReadSectionNames(), (std::vector<std::string>{"a", "c"}));
    // The file still has its first content, which proves that the reads above were answered from
    // memory.
    EXPECT_EQ(testsupport::ReadWholeFile(path), "[a]\nx=1\n[b]\ny=2\n");
}

TEST(IniWrite, ChangesOfAnotherWriterSinceTheReadSurvive)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    testsupport::WriteWholeFile(path, "[a]\nx=1\n[b]\ny=2\n");
    // Made before the other writer commits, so what it holds is out of date by the time it commits
    // itself.
    ini::IniAccessor ours(path);
    {
        ini::IniAccessor theirs(path);
        theirs.WriteString("b", "y", "theirs");
        theirs.WriteString("c", "new", "1");
        theirs.Commit();
    }
    // Only this one key is changed here. Writing back the whole content held since the start would
    // put y=2 back and lose section c.
    ours.WriteString("a", "x", "ours");
    ours.Commit();
    EXPECT_EQ(testsupport::ReadWholeFile(path), "[a]\nx=ours\n[b]\ny=theirs\n[c]\nnew=1\n");
    // The accessor now holds the merged content, so a second commit keeps the other writer's keys.
    EXPECT_EQ(ours.ReadString("c", "new", ""), "1");
    // Starts from the merged state on the same accessor. Had the first commit kept the old content
    // in memory, this one could drop y=theirs and [c].
    ours.WriteString("a", "x", "again");
    ours.Commit();
    EXPECT_EQ(testsupport::ReadWholeFile(path), "[a]\nx=again\n[b]\ny=theirs\n[c]\nnew=1\n");
}

#ifndef _WIN32
// Windows gives symbolic links only to administrators and developers, and Wine makes none.
TEST(IniWrite, SymlinkIsFollowedAndModeKept)
{
    testsupport::TempDir dir;
    // The target lives in a folder of its own, so the count at the end sees only what the commit
    // left beside it.
    std::filesystem::create_directory(dir / "real");
    const std::string target = dir / "real/test.ini";
    const std::string link = dir / "link.ini";
    testsupport::WriteWholeFile(target, "[a]\nx=1\n");
    // Owner read and write plus group read is set explicitly, so the check below does not depend
    // on the umask.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read
                                             | std::filesystem::perms::owner_write
                                             | std::filesystem::perms::group_read);
    // The link text is relative and is resolved against the folder of the link, not the working
    // directory of the test.
    std::filesystem::create_symlink("real/test.ini", link);

    ini::IniAccessor accessor(link);
    accessor.WriteString("a", "x", "2");
    accessor.Commit();

    // Renaming a new file onto the link's own path would have turned the link into a regular file
    // and left the target with x=1.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testsupport::ReadWholeFile(target), "[a]\nx=2\n");
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                  | std::filesystem::perms::group_read);
    // Any temporary file made next to the target has to be gone after the commit.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"), {}), 1);
}

TEST(IniWrite, DanglingSymlinkCreatesItsTarget)
{
    testsupport::TempDir dir;
    const std::string link = dir / "link.ini";
    // The target does not exist yet, so the link points at nothing until the commit creates it.
    std::filesystem::create_symlink(dir / "made.ini", link);
    ini::IniAccessor accessor(link);
    accessor.WriteString("a", "x", "1");
    accessor.Commit();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "made.ini"), "[a]\nx=1\n");
}
#endif

// One call of WriteString that must throw. In each case a single argument is at fault and the
// other two are acceptable.
struct RefusedCase
{
    const char* name;
    std::string section;
    std::string key;
    std::string value;
};

// The rules for writing are stricter than those for reading: a key such as ;k can be read by its
// exact name but not written. Cases with \0 need the s suffix, or the literal would end before the
// NUL and become an acceptable name or value.
const RefusedCase kRefusedCases[] = {
    {"cr in value", "s", "k", "a\rb"},
    {"lf in value", "s", "k", "a\nb"},
    {"nul in value", "s", "k", "a\0b"s},
    {"cr in key", "s", "k\rx", "v"},
    {"lf in section", "s\nx", "k", "v"},
    {"nul in key", "s", "k\0x"s, "v"},
    {"nul in section", "s\0x"s, "k", "v"},
    {"equals in key", "s", "a=b", "v"},
    {"key starting with semicolon", "s", ";k", "v"},
    {"key starting with bracket", "s", "[k]", "v"},
    {"empty key", "s", "", "v"},
    {"empty section", "", "k", "v"},
    {"section of blanks only", " \t", "k", "v"},
    {"leading blank in key", "s", " k", "v"},
    {"trailing blank in key", "s", "k\t", "v"},
};

TEST(IniWrite, RefusesWhatWouldBreakTheStructure)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    testsupport::WriteWholeFile(path, "[s]\nk=old\n");
    for (const RefusedCase& c : kRefusedCases) {
        // A new accessor per case, so a write that was wrongly accepted cannot spill over into the
        // next one.
        ini::IniAccessor accessor(path);
        try {
            accessor.WriteString(c.section, c.key, c.value);
            // Reached only when WriteString did not throw.
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const ini::WriteError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("Unable to write to " + path + ": "))
                << c.name << ": " << error.what();
        }
        // A refused write leaves no pending change, neither in what the accessor reads nor in what
        // the commit below puts on disk.
        EXPECT_EQ(accessor.ReadString("s", "k", ""), "old") << c.name;
        accessor.Commit();
        EXPECT_EQ(testsupport::ReadWholeFile(path), "[s]\nk=old\n") << c.name;
    }
}

TEST(IniWrite, AcceptsNamesThatReadBack)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    ini::IniAccessor accessor(path);
    // A bracket inside a section name and a # or ; in a key do no harm to the line structure, so
    // they are accepted, unlike a leading ; or [ in a key.
    accessor.WriteString("my [profile", "#key; x", " padded value ");
    // Tab and \x1a both count as blanks, so this value is accepted but reads back as empty.
    accessor.WriteString("settings", "k", "\t\x1a");
    accessor.Commit();
    const ini::IniAccessor reread(path);
    EXPECT_EQ(reread.ReadString("MY [PROFILE", "#key; x", ""), "padded value");
    // The default differs from "", which shows that the key exists with an empty value.
    EXPECT_EQ(reread.ReadString("settings", "k", "<default>"), "");
}

// Every name the reader can give, so a section that was listed and loaded can be saved.
TEST(IniWrite, EverySectionNameTheReaderGivesIsWrittenBack)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    // After trimming, the ten names are distinct even when case is ignored; otherwise two would
    // share one section and the list at the end would be shorter.
    const std::vector<std::string> names = {
        "a]b", "[x]", "Office [2nd floor]", "]", "[", ";x", "a=b", "x] junk", "[[ ]] ", " y\x1a"};
    for (const std::string& name : names) {
        ini::IniAccessor accessor(path);
        accessor.WriteString(name, "k", name);
        accessor.Commit();
    }
    const ini::IniAccessor reread(path);
    std::vector<std::string> listed;
    for (const std::string& name : names) {
        // Blanks at the ends are dropped on writing: "[[ ]] " is listed as "[[ ]]" and " y\x1a" as
        // "y".
        const std::string trimmed(text::Trim(name));
        listed.push_back(trimmed);
        EXPECT_EQ(reread.ReadString(name, "k", "<default>"), trimmed) << name;
    }
    // The order matches too, because a new section is added at the end of the file.
    EXPECT_EQ(reread.ReadSectionNames(), listed);
}

// A value reads back as it was written, blanks at its ends aside: the reader's rule of one pair
// of quotes must not eat quotes that belong to the value.
TEST(IniWrite, ValuesReadBackAsWritten)
{
    testsupport::TempDir dir;
    const std::string path = dir / "test.ini";
    // Mixes values in a matching pair, which need protection, with near misses such as a lone
    // quote or 'a", which the reader leaves alone. For example "x" has to be stored as ""x"", so
    // that the one pair taken off on reading leaves "x".
    const std::vector<std::string> values = {"\"file one.txt\" \"file two.txt\"",
                                             "\"x\"",
                                             "'x'",
                                             "\"\"",
                                             "''",
                                             "\"",
                                             "\"abc",
                                             "x\"y\"",
                                             "'a\"",
                                             " \"padded\" ",
                                             "\"\"\"",
                                             "plain"};
    for (const std::string& value : values) {
        {
            // The same key is rewritten each time, so the value also has to replace whatever
            // quoting the one before left in the line.
            ini::IniAccessor accessor(path);
            accessor.WriteString("s", "k", value);
            accessor.Commit();
        }
        // A second accessor reads the file from disk, so the result cannot come from the writer's
        // memory.
        EXPECT_EQ(ini::IniAccessor(path).ReadString("s", "k", "<default>"), text::Trim(value))
            << value;
    }
}

} // namespace
