/*
 * Tests the rules for the programs a profile or the settings may name. Extension, batch test and
 * folder joining are checked on text alone, with no file behind the names. The search for a
 * program and the editor check depend on what exists, so they get files in a temporary folder.
 */
#include "lsc/core/program_rule.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(ProgramRule, BatchFilesAreKnownByTheirExactExtension)
{
    struct Case
    {
        const char* program;
        const char* extension;
        bool batch;
    };
    // The extension runs from the last dot of the file name, and dots in folder names do not
    // count: "/home/u/my.scripts/run" has none. Case matters, so ".BAT" is an extension but not a
    // batch one.
    const Case cases[] = {
        {"backup.bat", ".bat", true},
        {"/opt/tools/backup.cmd", ".cmd", true},
        {"mount shares.sh", ".sh", true},
        {"BACKUP.BAT", ".BAT", false},
        {"run.Sh", ".Sh", false},
        {"backup.bat.txt", ".txt", false},
        {"/home/u/my.scripts/run", "", false},
        {"/home/u/my.scripts/.sh", ".sh", true},
        {"archive.", ".", false},
        {"", "", false},
        {"noextension", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lsc::ProgramExtension(c.program), c.extension) << c.program;
        EXPECT_EQ(lsc::IsBatchProgram(c.program), c.batch) << c.program;
    }
}

TEST(ProgramRule, ProgramInFolderPutsOneSlashBetween)
{
    EXPECT_EQ(lsc::InFolder("/opt/lsc/", "run.sh"), "/opt/lsc/run.sh");
    EXPECT_EQ(lsc::InFolder("/opt/lsc", "run.sh"), "/opt/lsc/run.sh");
    // An empty folder still gets its slash, which makes the result a path from the root.
    EXPECT_EQ(lsc::InFolder("", "run.sh"), "/run.sh");
}

TEST(ProgramRule, TestExecuteFindsTheProgramAsTypedOrInTheDefaultFolder)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "exec" / "folder");
    testsupport::WriteWholeFile(dir / "exec/only-here.sh", "");
    testsupport::WriteWholeFile(dir / "typed.sh", "");
    const std::string execDir = dir / "exec";

    EXPECT_TRUE(lsc::TestExecuteFindsProgram(dir / "typed.sh", execDir));
    EXPECT_TRUE(lsc::TestExecuteFindsProgram("only-here.sh", execDir));
    EXPECT_TRUE(lsc::TestExecuteFindsProgram("only-here.sh", execDir + "/"));
    EXPECT_FALSE(lsc::TestExecuteFindsProgram("missing.sh", execDir));
    // A folder is no program, and the file test knows no wildcards.
    EXPECT_FALSE(lsc::TestExecuteFindsProgram("folder", execDir));
    EXPECT_FALSE(lsc::TestExecuteFindsProgram("*.sh", execDir));
    // Joined to the folder, an empty name would give the folder itself, which is no program.
    EXPECT_FALSE(lsc::TestExecuteFindsProgram("", execDir));
}

TEST(ProgramRule, EditorIsUsableWhenItExistsOrIsTheDesktopEditorsName)
{
    testsupport::TempDir dir;
    testsupport::WriteWholeFile(dir / "myeditor", "");
    EXPECT_TRUE(lsc::EditorIsUsable(dir / "myeditor"));
    // Accepted by name alone, with no such file created here; the spelling must match exactly, as
    // the next line shows.
    EXPECT_TRUE(lsc::EditorIsUsable("notepad.exe"));
    EXPECT_FALSE(lsc::EditorIsUsable("Notepad.exe"));
    EXPECT_FALSE(lsc::EditorIsUsable(dir / "missing"));
    EXPECT_FALSE(lsc::EditorIsUsable(""));
}

} // namespace
