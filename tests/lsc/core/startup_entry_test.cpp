/*
 * Checks how the desktop's log-on entry is created, kept, replaced and removed, and how the
 * program is read back out of its command. One group of tests sets LoadWithWindows in a record,
 * calls SyncStartupEntry and then looks at the autostart folder; the others go straight to
 * AddStartupEntry, the quoting or the parsers. A TempWorld supplies the config home, so it is
 * built before the first call that touches entries. Several expected texts come from the same
 * functions that write the entry, so the last test has GLib launch it as an outside judge of the
 * format.
 */
#include "common/ini/write_error.h"
#include "common/platform/logon_entry.h"
#include "common/platform/logon_entry_text.h"
#include "common/platform/paths.h"
#include "lsc/core/startup_entry.h"
#include "tests/support/temp_world.h"
#include "tests/support/unprivileged_rerun.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lsc {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

std::string AutostartFolder(const testsupport::TempWorld& world)
{
    return world.ConfigHome() + "/autostart";
}

// Returns bare file names as a set, so the order in which the folder is read plays no part in a
// comparison. The iterator throws if the folder does not exist, so a test that expects no folder
// asks fs::exists instead.
std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(SyncStartupEntry, OnWithoutEntryCreatesTheFolderAndTheEntry)
{
    const testsupport::TempWorld world;
    TIniRec record;
    record.LoadWithWindows = true;
    SyncStartupEntry(record);

    const std::string entry = AutostartFolder(world) + "/Lanscout.desktop";
    EXPECT_EQ(NamesIn(AutostartFolder(world)), std::set<std::string>{"Lanscout.desktop"});
    // The expected text is rebuilt from the path of the running test program, since that is the
    // executable the sync puts into the entry.
    EXPECT_EQ(
        ReadWholeFile(entry),
        platform::DesktopEntryText("Lanscout", StartupEntryCommand(platform::GetExecutablePath())));
    EXPECT_TRUE(HasStartupEntry("Lanscout"));
}

// Whatever an existing entry holds, and however its name is written, it counts as the entry and
// stays as it is, so long as its program is there or cannot be told from outside.
TEST(SyncStartupEntry, OnKeepsAnExistingEntryWhoseProgramIsThere)
{
    struct Case
    {
        const char* file;
        const char* content;
    };
    // The first two programs exist. A bare name and a relative path depend on where the desktop
    // would look, so they cannot be called gone. The last three have no Exec in their [Desktop
    // Entry] group: the /gone/lsc of the sixth case stands under [Other] and does not count.
    for (const Case c : {
             Case{"Lanscout.desktop", "[Desktop Entry]\nExec=/bin/sh -Execute\n"},
             Case{"lanscout.desktop", "[Desktop Entry]\nExec=\"/bin/sh\" /execute\n"},
             Case{"LANSCOUT.DESKTOP", "[Desktop Entry]\nExec=lsc-not-on-any-path /execute\n"},
             Case{"Lanscout.desktop", "[Desktop Entry]\nExec=relative/lsc /execute\n"},
             Case{"Lanscout.desktop", "[Desktop Entry]\nName=Lanscout\n"},
             Case{"Lanscout.desktop",
                  "[Other]\nExec=/gone/lsc\n[Desktop Entry]\nType=Application\n"},
             Case{"Lanscout.desktop", "not an entry at all"},
         }) {
        const testsupport::TempWorld world;
        fs::create_directories(AutostartFolder(world));
        const std::string path = AutostartFolder(world) + "/" + c.file;
        WriteWholeFile(path, c.content);
        // The keyword struct is needed here because stat names a function as well as a type.
        struct stat before
        {
        };
        ASSERT_EQ(stat(path.c_str(), &before), 0);

        TIniRec record;
        record.LoadWithWindows = true;
        SyncStartupEntry(record);

        struct stat after
        {
        };
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // Equal bytes alone would not rule out a rewrite. A new file renamed over the entry shows
        // in the inode number, a write in place in the modification time.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.content;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.content;
        EXPECT_EQ(ReadWholeFile(path), c.content);
        EXPECT_EQ(NamesIn(AutostartFolder(world)), std::set<std::string>{c.file});
    }
}

// An entry left by a build folder or an earlier installation that is gone starts nothing at
// log-on; it is replaced, under its own file name, by the entry of this program.
TEST(SyncStartupEntry, OnReplacesAnEntryWhoseProgramIsGone)
{
    // The content is a std::string because one case builds its text at run time.
    struct Case
    {
        std::string file;
        std::string content;
    };
    // The second case carries the quoting and escapes that the program itself writes; the third
    // has CRLF line ends, blanks around the equals sign and a lower-case file name. In the last,
    // \s becomes a blank outside quotes, so the program read is /old/my, which is gone as well.
    for (const Case& c : {
             Case{"Lanscout.desktop", "[Desktop Entry]\nExec=/old/build/lsc /execute\n"},
             Case{"Lanscout.desktop",
                  platform::DesktopEntryText("Lanscout",
                                             StartupEntryCommand("/old/100% \"$b\"\\/lsc"))},
             Case{"lanscout.desktop",
                  "[Desktop Entry]\r\nName=Lanscout\r\nExec = \"/old/my build/lsc\" /execute\r\n"},
             Case{"Lanscout.desktop", "[Desktop Entry]\nExec=/old/my\\sbuild/lsc /execute\n"},
         }) {
        const testsupport::TempWorld world;
        fs::create_directories(AutostartFolder(world));
        const std::string path = AutostartFolder(world) + "/" + c.file;
        WriteWholeFile(path, c.content);
        // Asked before the sync, so that a parser misreading the entry is told apart from a sync
        // that fails to replace it.
        ASSERT_TRUE(StartupEntryProgramIsGone("Lanscout")) << c.content;

        TIniRec record;
        record.LoadWithWindows = true;
        SyncStartupEntry(record);

        EXPECT_EQ(NamesIn(AutostartFolder(world)), std::set<std::string>{c.file});
        EXPECT_EQ(ReadWholeFile(path),
                  platform::DesktopEntryText("Lanscout",
                                             StartupEntryCommand(platform::GetExecutablePath())))
            << c.content;
        EXPECT_FALSE(StartupEntryProgramIsGone("Lanscout"));
    }

    // While one entry of the name still starts its program, none is touched.
    const testsupport::TempWorld world;
    fs::create_directories(AutostartFolder(world));
    WriteWholeFile(AutostartFolder(world) + "/Lanscout.desktop",
                   "[Desktop Entry]\nExec=/gone/lsc\n");
    WriteWholeFile(AutostartFolder(world) + "/lanscout.desktop", "[Desktop Entry]\nExec=/bin/sh\n");
    EXPECT_FALSE(StartupEntryProgramIsGone("Lanscout"));
}

TEST(StartupEntryProgram, ReadsTheProgramAsTheDesktopAndTheRegistryWouldStartIt)
{
    // An empty optional is expected where the command is empty or starts with an empty pair of
    // quotes.
    struct Case
    {
        std::string line;
        std::optional<std::string> program;
    };
    // Two layers are undone in turn: the string escapes of the file, then the quoting of the
    // command. In the third case \s turns into a blank first, and that unquoted blank ends the
    // program at /opt/my; inside quotes, as in the fourth, it stays part of the name. In the
    // fifth, the double backslash shrinks to one, which then escapes the quote, giving /opt/a"b.
    const Case execLines[] = {
        {"/opt/lsc /execute", "/opt/lsc"},
        {"\"/opt/my lsc\" /execute", "/opt/my lsc"},
        {"/opt/my\\slsc /execute", "/opt/my"},
        {"\"/opt/my\\slsc\" /execute", "/opt/my lsc"},
        {"\"/opt/a\\\\\"b\" x", "/opt/a\"b"},
        {"  /opt/lsc", "/opt/lsc"},
        {"", std::nullopt},
        {"\"\" /execute", std::nullopt},
    };
    for (const Case& c : execLines)
        EXPECT_EQ(platform::ExecLineProgram(c.line), c.program) << c.line;
    // Commands of the registry have one layer only: backslashes are ordinary characters and quotes
    // merely enclose the path. A quote that is not closed runs to the end of the line.
    const Case runCommands[] = {
        {"\"C:\\Program Files\\Lanscout\\lsc.exe\" /execute",
         "C:\\Program Files\\Lanscout\\lsc.exe"},
        {"C:\\lsc\\lsc.exe /execute", "C:\\lsc\\lsc.exe"},
        {"  \"C:\\unclosed", "C:\\unclosed"},
        {"", std::nullopt},
        {"\"\" /execute", std::nullopt},
    };
    for (const Case& c : runCommands)
        EXPECT_EQ(platform::RunCommandProgram(c.line), c.program) << c.line;

    // The entry that this program writes names it however awkward its path.
    const testsupport::TempWorld world;
    // These names hold the characters that the format treats specially: the percent sign of field
    // codes, the quote, dollar and backtick, the backslash, and a tab.
    for (const std::string name : {"100% lsc", "\"$x\" `y`", "back\\slash", "tab\tin"}) {
        const std::string program = world.Root() / name;
        // An empty file is enough, because the check asks whether the program is there and not
        // whether it could run.
        WriteWholeFile(program, "");
        // From the second name on, an entry from the previous round is already there, so this also
        // relies on AddStartupEntry replacing what it finds.
        AddStartupEntry("Lanscout", StartupEntryCommand(program));
        EXPECT_FALSE(StartupEntryProgramIsGone("Lanscout")) << name;
        // Removing the file must turn the answer round. A path misread as some other absolute one
        // would fail the check before this, and one that cannot be judged would fail the check
        // after it.
        fs::remove(program);
        EXPECT_TRUE(StartupEntryProgramIsGone("Lanscout")) << name;
    }

    EXPECT_TRUE(platform::IsGoneProgram("/no/such/folder/lsc"));
    EXPECT_FALSE(platform::IsGoneProgram(platform::GetExecutablePath()));
    // A name without a folder is not reported as gone even though no such program exists, because
    // it would be searched for when started.
    EXPECT_FALSE(platform::IsGoneProgram("lsc-not-on-any-path"));
}

TEST(SyncStartupEntry, OffRemovesEveryEntryOfTheNameAndNothingElse)
{
    const testsupport::TempWorld world;
    const std::string folder = AutostartFolder(world);
    fs::create_directories(folder);
    // The first two match the name in different letter case and have to go. The others differ by a
    // longer ending, a missing ending or a prefix, which a loose comparison would catch by
    // mistake.
    for (const char* name : {"Lanscout.desktop", "lanscout.desktop", "other.desktop",
                             "Lanscout.desktop.bak", "Lanscout", "xLanscout.desktop"})
        WriteWholeFile(folder + "/" + name, name);

    TIniRec record;
    record.LoadWithWindows = false;
    SyncStartupEntry(record);

    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"other.desktop", "Lanscout.desktop.bak",
                                                      "Lanscout", "xLanscout.desktop"}));
    EXPECT_EQ(ReadWholeFile(folder + "/other.desktop"), "other.desktop");
    EXPECT_FALSE(HasStartupEntry("Lanscout"));
}

TEST(SyncStartupEntry, OffWithoutEntryWritesNothing)
{
    const testsupport::TempWorld world;
    TIniRec record;
    record.LoadWithWindows = false;
    SyncStartupEntry(record);
    // Not even the folder may appear: switching off has nothing to remove and so nothing to
    // create.
    EXPECT_FALSE(fs::exists(AutostartFolder(world)));
}

TEST(SyncStartupEntry, TwiceInARowWritesOnlyTheFirstTime)
{
    const testsupport::TempWorld world;
    TIniRec record;
    record.LoadWithWindows = true;
    SyncStartupEntry(record);
    const std::string entry = AutostartFolder(world) + "/Lanscout.desktop";
    struct stat first
    {
    };
    ASSERT_EQ(stat(entry.c_str(), &first), 0);
    SyncStartupEntry(record);
    struct stat second
    {
    };
    ASSERT_EQ(stat(entry.c_str(), &second), 0);
    // A second write through a new file would change the inode even if the bytes came out the
    // same.
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
}

TEST(AddStartupEntry, ReadOnlyFolderFailsWithTheMessageAndLeavesNoFile)
{
    // The test depends on the folder's permissions being enforced, which they are not for root.
    if (!testsupport::RunsWithFilePermissions())
        return;
    const testsupport::TempWorld world;
    const std::string folder = AutostartFolder(world);
    fs::create_directories(folder);
    // Reading and searching stay allowed, so the folder can be examined, but no file can be
    // created in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    try {
        AddStartupEntry("Lanscout", "lsc /execute");
        ADD_FAILURE() << "AddStartupEntry did not throw";
    } catch (const ini::WriteError& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'Lanscout'");
    }
    // Reached after a missing exception too, since ADD_FAILURE does not end the test.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(NamesIn(folder).empty());
}

// A disk that fills up during the write must not leave a cut-off entry, which every later sync
// would take for a present one.
TEST(AddStartupEntry, FullDiskLeavesNoEntry)
{
    const testsupport::TempWorld world;
    const std::string folder = AutostartFolder(world);
    fs::create_directories(folder);
    // Mounting needs privileges that an ordinary user lacks, so a refusal skips the test. The
    // folder has to exist first, as it is the mount point.
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    // Declared after the world and so destroyed before it, which takes the mount away while the
    // folder beneath still exists. It also runs when an assertion returns early, and MNT_DETACH
    // lets the unmount go through even if something still uses the mount.
    struct Unmount
    {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{folder};
    {
        const int filler = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(filler, 0);
        const std::string block(512, 'f');
        // Writes small blocks until the disk refuses one, which leaves it full.
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
    }

    // At 64 KiB the entry exceeds the whole 16 KiB disk, so the write could not succeed even
    // without the filler.
    EXPECT_THROW(AddStartupEntry("Lanscout", std::string(64 * 1024, 'x')), ini::WriteError);
    // Besides the entry itself, this rules out a temporary file left behind by the failed write.
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"filler"});
    EXPECT_FALSE(HasStartupEntry("Lanscout"));
}

TEST(StartupEntryCommand, QuotesByTheDesktopEntryRules)
{
    EXPECT_EQ(StartupEntryCommand("/opt/lsc/lsc"), "\"/opt/lsc/lsc\" /execute");
    // Within the quotes, the double quote, backtick, dollar and backslash each gain a backslash,
    // while the blank and the single quote stay as they are.
    EXPECT_EQ(platform::QuoteExecArgument("a b\"c`d$e\\f'g"), "\"a b\\\"c\\`d\\$e\\\\f'g\"");
    // The string escapes of the file wrap the quoting: a backslash becomes four.
    EXPECT_NE(platform::DesktopEntryText("Lanscout", platform::QuoteExecArgument("a\\b"))
                  .find("Exec=\"a\\\\\\\\b\"\n"),
              std::string::npos);
}

// The desktop's own parser reads the entry back: GLib's, as GNOME's session uses it to start
// the log-on entries. The stand-in program records the arguments that it was started with.
TEST(StartupEntryCommand, TheDesktopStartsAnAwkwardPathWithItsSwitch)
{
    if (!fs::exists("/usr/bin/gio"))
        GTEST_SKIP() << "gio (GLib) is not installed";
    const testsupport::TempWorld world;
    const std::string marker = world.Tmp() + "/arguments";
    for (const std::string folderName : {"plain", "a b%c$d\"e\\f`g'h", "50%", "x=y %u"}) {
        // Without this, the output of the previous round could end the wait below too early.
        fs::remove(marker);
        const std::string folder = world.Root() / folderName;
        fs::create_directories(folder);
        const std::string program = folder + "/lsc";
        // The script writes the path it was started by and then its arguments, one to a line, so a
        // split or altered argument shows up as a different line.
        WriteWholeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + marker + "'\n");
        fs::permissions(program, fs::perms::owner_all);

        AddStartupEntry("Lanscout", StartupEntryCommand(program));
        const std::string entry = AutostartFolder(world) + "/Lanscout.desktop";
        if (fs::exists("/usr/bin/desktop-file-validate")) {
            // The validator is optional: where it is installed, it judges the format separately
            // from the launch.
            EXPECT_EQ(std::system(("desktop-file-validate '" + entry + "'").c_str()), 0)
                << folderName;
        }
        ASSERT_EQ(std::system(("/usr/bin/gio launch '" + entry + "'").c_str()), 0) << folderName;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The launcher may return before the script has written, so the marker is polled for up to
        // 20 seconds. Waiting for the switch, which is the last line expected, avoids comparing a
        // half-written file.
        while (ReadWholeFile(marker).find("/execute\n") == std::string::npos
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // For the folder 50%, this expects the path ending in /50%/lsc on the first line and
        // /execute on the second, with nothing after it.
        EXPECT_EQ(ReadWholeFile(marker), program + "\n/execute\n") << folderName;
    }
}

} // namespace
} // namespace lsc
