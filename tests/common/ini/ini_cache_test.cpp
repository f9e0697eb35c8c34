// Each operation reuses the parse of the previous one when the file has not changed. These
// tests change the file behind the accessors' backs in the ways other programs do, and check
// that the next read sees it.

#include "common/ini/group_commit.h"
#include "common/ini/ini_accessor.h"
#include "tests/support/temp_world.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ReadName(const std::string& path)
{
    return ini::IniAccessor(path).ReadString("p", "Name", "missing");
}

// Rewrites the file in place, as an editor that does not replace the file does.
void OverwriteInPlace(const std::string& path, const std::string& content)
{
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
    ASSERT_EQ(std::fclose(file), 0);
}

TEST(IniParseCache, SeesSameSizeChangesRightAfterARead)
{
    const testsupport::TempDir dir;
    const std::string path = dir / "a.ini";
    testsupport::WriteWholeFile(path, "[p]\nName=Alice\n");
    ASSERT_EQ(ReadName(path), "Alice");

    // Same size, same inode, and quite possibly the same time stamp as the first version.
    OverwriteInPlace(path, "[p]\nName=Bobby\n");
    EXPECT_EQ(ReadName(path), "Bobby");

    ini::IniAccessor writer(path);
    writer.WriteString("p", "Name", "Carol");
    writer.Commit();
    EXPECT_EQ(ReadName(path), "Carol");
}

TEST(IniParseCache, SeesChangesToAFileAtRest)
{
    const testsupport::TempDir dir;
    const std::string path = dir / "a.ini";
    const std::string other = dir / "b.ini";
    testsupport::WriteWholeFile(path, "[p]\nName=Alice\n");
    testsupport::WriteWholeFile(other, "[p]\nName=Other\n");
    // Long enough for the file's stamp to be trusted on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_EQ(ReadName(path), "Alice");
    ASSERT_EQ(ReadName(path), "Alice");

    OverwriteInPlace(path, "[p]\nName=Bobby\n");
    EXPECT_EQ(ReadName(path), "Bobby");

    // Another file in between, then this one replaced by a rename, as our own writes do.
    EXPECT_EQ(ReadName(other), "Other");
    testsupport::WriteWholeFile(dir / "new.ini", "[p]\nName=Carol\n");
    std::filesystem::rename(dir / "new.ini", path);
    EXPECT_EQ(ReadName(path), "Carol");

    std::filesystem::remove(path);
    EXPECT_EQ(ReadName(path), "missing");
}

TEST(IniParseCache, AnUncommittedWriteDoesNotLeakIntoTheNextRead)
{
    const testsupport::TempDir dir;
    const std::string path = dir / "a.ini";
    testsupport::WriteWholeFile(path, "[p]\nName=Alice\n");
    {
        ini::IniAccessor abandoned(path);
        abandoned.WriteString("p", "Name", "Mallory");
        EXPECT_EQ(abandoned.ReadString("p", "Name", ""), "Mallory");
    }
    EXPECT_EQ(ReadName(path), "Alice");
}

// After a commit the next operation starts from the committed document instead of a new
// parse. The same edits, once one after another on one file and once with a read of another
// file in between (so the one-file cache never holds the file asked for), give the same bytes.
TEST(IniParseCache, EditsAfterACommitMatchEditsOnAFreshParse)
{
    const testsupport::TempDir dir;
    const std::string chained = dir / "chained.ini";
    const std::string fresh = dir / "fresh.ini";
    const std::string other = dir / "other.ini";
    const std::string start = "; head\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny = 2\r\n; tail";
    testsupport::WriteWholeFile(chained, start);
    testsupport::WriteWholeFile(fresh, start);

    const std::vector<std::function<void(ini::IniAccessor&)>> steps = {
        [](ini::IniAccessor& a) { a.WriteString("b", "z", "3"); },
        [](ini::IniAccessor& a) { a.WriteString("A", "X", "one"); },
        [](ini::IniAccessor& a) { a.WriteString("c", "new", "section"); },
        [](ini::IniAccessor& a) { a.EraseSection("a"); },
        [](ini::IniAccessor& a) { a.WriteString("b", "y", "22"); },
    };
    for (const auto& step : steps) {
        ini::IniAccessor accessor(chained);
        step(accessor);
        accessor.Commit();
    }
    EXPECT_EQ(ini::IniAccessor(chained).ReadString("c", "new", ""), "section");
    for (const auto& step : steps) {
        ini::IniAccessor(other).ReadString("a", "b", "");
        ini::IniAccessor accessor(fresh);
        step(accessor);
        accessor.Commit();
    }
    EXPECT_EQ(testsupport::ReadWholeFile(chained), testsupport::ReadWholeFile(fresh));
    EXPECT_EQ(testsupport::ReadWholeFile(fresh),
              "; head\r\n[b]\r\ny = 22\r\n; tail\r\nz=3\r\n[c]\r\nnew=section\r\n");
}

struct ChangeCase
{
    const char* name;
    std::function<void()> change;
    const char* expected;
};

// What other writers do to the file after one of ours, and what a write of Key=v must give.
std::vector<ChangeCase> ChangesOfOthers(const testsupport::TempDir& dir, const std::string& path)
{
    return {
        {"in place, longer",
         [&dir, path] { OverwriteInPlace(path, "[p]\nName=Bobby\nAge=seventeen\nKey=old\n"); },
         "[p]\nName=Bobby\nAge=seventeen\nKey=v\n"},
        {"replaced by a rename",
         [&dir, path] {
             testsupport::WriteWholeFile(dir / "new.ini", "[q]\nName=Carol\n");
             std::filesystem::rename(dir / "new.ini", path);
         },
         "[q]\nName=Carol\n[p]\nKey=v\n"},
        {"removed", [path] { std::filesystem::remove(path); }, "[p]\nKey=v\n"},
    };
}

// After a commit the next commit goes onto the document it wrote, without reading the file,
// only while the file is still the one it wrote. Every other writer's change must survive it.
TEST(IniParseCache, ChangesMadeAfterOurOwnWriteSurviveTheNextCommit)
{
    const testsupport::TempDir dir;
    const std::string path = dir / "a.ini";
    testsupport::WriteWholeFile(path, "[p]\nName=Alice\n");
    const auto commit = [&](const std::string& key, const std::string& value) {
        ini::IniAccessor writer(path);
        writer.WriteString("p", key, value);
        writer.Commit();
    };
    for (const ChangeCase& c : ChangesOfOthers(dir, path)) {
        commit("Key", "first");
        commit("Key", "second"); // onto our own write
        c.change();
        commit("Key", "v");
        EXPECT_EQ(testsupport::ReadWholeFile(path), c.expected) << c.name;
        EXPECT_EQ(ini::IniAccessor(path).ReadString("p", "Key", ""), "v") << c.name;
    }
}

// A group commit's values are read at once in this process, before the disk has them, and
// the same changes of other writers survive its commits.
TEST(IniGroupCommit, ValuesAreReadAtOnceAndChangesOfOthersSurvive)
{
    const testsupport::TempDir dir;
    const std::string path = dir / "a.ini";
    for (const ChangeCase& c : ChangesOfOthers(dir, path)) {
        testsupport::WriteWholeFile(path, "[p]\nName=Alice\n");
        ini::GroupCommit commits([&] { return path; });
        commits.WriteString(path, "p", "Key", "first");
        for (int i = 0; i < 20; ++i) {
            commits.WriteString(path, "p", "Key", "second " + std::to_string(i));
            EXPECT_EQ(ini::IniAccessor(path).ReadString("p", "Key", ""),
                      "second " + std::to_string(i));
        }
        commits.Finish();
        EXPECT_EQ(testsupport::ReadWholeFile(path), "[p]\nName=Alice\nKey=second 19\n");
        c.change();
        commits.WriteString(path, "p", "Key", "v");
        commits.Finish();
        EXPECT_EQ(testsupport::ReadWholeFile(path), c.expected) << c.name;
        EXPECT_EQ(ini::IniAccessor(path).ReadString("p", "Key", ""), "v") << c.name;
    }
}

} // namespace
