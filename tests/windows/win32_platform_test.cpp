// The Win32 services behind the platform headers, tested on the real system (Wine in CI).

#include "common/platform/file_content.h"
#include "common/platform/files.h"
#include "common/platform/launch.h"
#include "common/platform/local_time.h"
#include "common/platform/paths.h"
#include "common/platform/run_key.h"
#include "common/platform/user.h"
#include "common/platform/version_info.h"
#include "lsc/core/startup_entry.h"
#include "tests/support/temp_world.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <windows.h>
#undef GetUserName // a macro of windows.h that would rename ours

namespace {

using testsupport::TempDir;

// Each block holds its ScopedEnv for one setting of APPDATA, so the three cases do not overlap.
// The variable is taken when it names an absolute path; unset or relative, the result still ends
// in the roaming folder.
TEST(Win32Paths, AppDataFolderIsTheUsersRoamingFolder)
{
    {
        const testsupport::ScopedEnv unset("APPDATA", std::nullopt);
        const std::string folder = platform::GetAppDataFolder();
        EXPECT_TRUE(platform::DirectoryExists(folder)) << folder;
        EXPECT_TRUE(folder.ends_with("\\AppData\\Roaming")) << folder;
    }
    {
        const testsupport::ScopedEnv relative("APPDATA", "relative\\folder");
        EXPECT_TRUE(platform::GetAppDataFolder().ends_with("\\AppData\\Roaming"));
    }
    {
        // The trailing backslash is dropped: "D:\data\" comes back as "D:\data". The temp folder
        // and FolderOf below keep theirs, so a caller joining a file name must know which form it
        // holds.
        const testsupport::ScopedEnv moved("APPDATA", "D:\\data\\");
        EXPECT_EQ(platform::GetAppDataFolder(), "D:\\data");
    }
    EXPECT_TRUE(platform::GetTempFolder().ends_with("\\"));
    // Tied to the name of the test binary: renaming that target breaks this check.
    EXPECT_TRUE(platform::GetExecutablePath().ends_with("\\windows_platform_tests.exe"));
    EXPECT_EQ(platform::FolderOf("C:\\a\\b.ini"), "C:\\a\\");
}

TEST(Win32User, NameIsTheLoggedOnUser)
{
    const auto name = platform::GetUserName();
    ASSERT_TRUE(name);
    const char* environment = std::getenv("USERNAME");
    // Comparing a std::string with a null pointer is undefined, so the test stops here when
    // USERNAME is not set.
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(*name, environment);
}

TEST(Win32Files, FileAndWildcardTests)
{
    const TempDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    testsupport::WriteWholeFile(dir / "report.txt", "x");
    const std::string root = dir.Path().string();
    const struct
    {
        std::string pattern;
        bool found;
    } cases[] = {
        {root + "/report.txt", true}, {root + "\\report.txt", true},  {root + "/*.txt", true},
        {root + "/rep?rt.*", true},   {root + "/*.doc", false},       {root + "/sub", false},
        {root + "/*", false},         {root + "/missing.txt", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FileMatchExists(c.pattern), c.found) << c.pattern;
    EXPECT_TRUE(platform::DirectoryExists(root + "/sub"));
    // None of x, y and z exists yet: one call has to create the three levels.
    EXPECT_TRUE(platform::ForceDirectories(root + "/x/y/z"));
    // The first append creates the file, the second adds to its end, and the line ends stay as
    // given.
    EXPECT_TRUE(platform::AppendToFile(dir / "log.txt", "one\r\n"));
    EXPECT_TRUE(platform::AppendToFile(dir / "log.txt", "two\r\n"));
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "log.txt"), "one\r\ntwo\r\n");
    EXPECT_FALSE(platform::AppendToFile(root + "/sub", "x"));
}

TEST(Win32LocalTime, ShortDatesReadBackAndAcceptShortForms)
{
    // Dates are checked by a round trip instead of against fixed text, so the test holds whatever
    // order the short format uses. 9 January would come back as 1 September if day and month were
    // swapped between writing and reading.
    const platform::Date dates[] = {{2026, 12, 21}, {2024, 2, 29}, {2001, 1, 9}};
    for (const auto& date : dates) {
        const std::string text = platform::FormatShortDate(date);
        EXPECT_EQ(platform::ParseShortDate(text), date) << text;
    }
    EXPECT_EQ(platform::AddDays({2024, 2, 28}, 1), (platform::Date{2024, 2, 29}));
    EXPECT_EQ(platform::AddDays({2026, 12, 31}, 1), (platform::Date{2027, 1, 1}));
    EXPECT_EQ(platform::AddDays({2026, 3, 1}, -1), (platform::Date{2026, 2, 28}));
    EXPECT_FALSE(platform::ParseShortDate(""));
    EXPECT_FALSE(platform::ParseShortDate("not a date"));
    // A valid date followed by one more character is refused: the whole text has to parse.
    EXPECT_FALSE(platform::ParseShortDate(platform::FormatShortDate({2026, 1, 1}) + "x"));
    EXPECT_FALSE(platform::Now().longTime.empty());
    EXPECT_EQ(platform::Now().date, platform::Today());
}

TEST(Win32RunKey, ValueIsSetFoundIgnoringCaseAndDeleted)
{
    // The process id keeps two test runs at the same time from touching each other's value.
    const std::string name = "LanscoutTest" + std::to_string(GetCurrentProcessId());
    // The checks after this one are EXPECTs, so a failure among them still lets DeleteRunValue
    // take the value away again.
    ASSERT_TRUE(platform::SetRunValue(name, "\"C:\\Program Files\\lsc.exe\" /execute"));
    EXPECT_TRUE(platform::HasRunValue(name));
    EXPECT_TRUE(platform::HasRunValue("lanscouttest" + std::to_string(GetCurrentProcessId())));
    EXPECT_TRUE(platform::DeleteRunValue(name));
    EXPECT_FALSE(platform::HasRunValue(name));
    EXPECT_FALSE(platform::DeleteRunValue(name));
}

TEST(Win32RunKey, LogOnEntryCommandQuotesTheNativePath)
{
    // The quotes enclose the path alone, because of the space in "Program Files"; the switch stays
    // outside them as a separate argument.
    EXPECT_EQ(lsc::StartupEntryCommand("C:/Program Files/Lanscout/lsc.exe"),
              "\"C:\\Program Files\\Lanscout\\lsc.exe\" /execute");
}

TEST(Win32FileContent, ReplacementIsWholeAndKeepsNoTemporary)
{
    const TempDir dir;
    const std::string path = dir / "Lanscout.ini";
    // A file that does not exist yet reaches the callback as empty text. The returned views point
    // at string literals, which outlive the call; views into `current` would dangle, since that
    // parameter ends with the callback.
    ASSERT_TRUE(platform::ReplaceFileContent(path, [](std::string current) -> platform::NewContent {
        EXPECT_EQ(current, "");
        return std::vector<std::string_view>{"[settings]\r\n", "A=1\r\n"};
    }));
    ASSERT_TRUE(platform::ReplaceFileContent(path, [](std::string current) -> platform::NewContent {
        EXPECT_EQ(current, "[settings]\r\nA=1\r\n");
        return std::vector<std::string_view>{"[settings]\r\nA=2\r\n"};
    }));
    EXPECT_EQ(platform::ReadFileContent(path), "[settings]\r\nA=2\r\n");
    // The pieces are compared as one joined text: the file was written as a single piece and
    // matches when given as two. A mere beginning of the content, as in the next check, does not
    // match.
    EXPECT_TRUE(platform::FileHasContent(path, {"[settings]\r\n", "A=2\r\n"}));
    EXPECT_FALSE(platform::FileHasContent(path, {"[settings]\r\n"}));
    // Only the file and its hidden lock remain.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order. After sorting, the lock comes first, as '.' is below
    // 'L'.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".Lanscout.ini.lock", "Lanscout.ini"}));
}

TEST(Win32FileContent, ReadOnlyFileIsNotReplaced)
{
    const TempDir dir;
    const std::string path = dir / "ro.ini";
    testsupport::WriteWholeFile(path, "old");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    // An EXPECT, not an ASSERT, so that the attribute is reset below even when this fails.
    EXPECT_FALSE(platform::ReplaceFileContent(path, [](std::string) -> platform::NewContent {
        return std::vector<std::string_view>{"new"};
    }));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(testsupport::ReadWholeFile(path), "old");
}

TEST(Win32VersionInfo, OwnExecutableCarriesTheProjectVersion)
{
    const platform::FileVersion version =
        platform::ReadFileVersionInfo(platform::GetExecutablePath());
    std::ostringstream text;
    text << version[0] << "." << version[1] << "." << version[2] << "." << version[3];
    EXPECT_EQ(text.str(), LANSCOUT_VERSION);
    EXPECT_EQ(platform::ReadFileVersionInfo("C:/no/such/file.exe"), platform::FileVersion{});
}

TEST(Win32Launch, BatchFileRunsHiddenInItsFolderWithItsParameters)
{
    const TempDir dir;
    // The space in the name checks that the path reaches the shell as one piece.
    const std::string script = dir / "make marker.bat";
    // marker.txt is a relative name, so it appears in `dir` only if the script was started in that
    // folder. No space stands before '>', since echo would write it too and the exact comparison
    // below would fail.
    testsupport::WriteWholeFile(script, "@echo off\r\necho %1> marker.txt\r\n");
    const platform::LaunchResult result =
        platform::ShellOpen(script, "hello", dir.Path().string(), platform::ShowMode::Hidden);
    ASSERT_TRUE(result.started) << result.message;
    const std::string marker = dir / "marker.txt";
    // The script runs in its own process, so its output is polled for. After 30 seconds the loop
    // gives up and the comparison below reports what was found.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (testsupport::ReadWholeFile(marker).find("hello") == std::string::npos
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(testsupport::ReadWholeFile(marker), "hello\r\n");

    const platform::LaunchResult missing =
        platform::ShellOpen(dir / "missing.exe", "", "", platform::ShowMode::Hidden);
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error, 0);
    EXPECT_FALSE(missing.message.empty());
    // The message comes without a final full stop, so a caller can put it inside a sentence of its
    // own.
    EXPECT_NE(missing.message.back(), '.');
}

} // namespace
