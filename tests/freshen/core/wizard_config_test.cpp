#include "freshen/core/wizard_config.h"
#include "tests/common/platform/version_fixtures.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <utility>
#include <vector>

namespace {

using freshen::ConfigureWizard;
using freshen::TIniRec;

// Writes a PE image with the given file version, so a test can offer a file whose version is read
// from its content. The bytes pass through a std::string built from a range, which keeps the zero
// bytes.
void WritePe(const std::string& path, const platform::FileVersion& version)
{
    const auto pe = testfixtures::BuildPe({.fileVersion = version});
    testsupport::WriteWholeFile(path, std::string(pe.bytes.begin(), pe.bytes.end()));
}

// Runs a test with the current folder inside its own world and gives the old one back.
class CurrentFolder
{
public:
    // m_old is set in the initialiser list, before the body changes the folder; the other way
    // round the old folder would be lost.
    explicit CurrentFolder(const std::filesystem::path& folder)
        : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_old); }
    // Not copyable, because each copy would switch the folder back once more when it is destroyed.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_old;
};

// Holds all the required values and ends with a line break, so that a case can append another key
// such as Silent.
const std::string kFullIni = "[Freshen]\nAppName=Tool\nVersion=1.5\n"
                             "PadFile=http://127.0.0.1/tool.xml\nRemarks=<b>Read me</b>\n";
// Leaves AppName out, so a case can tell whether an earlier -a= survives the reading of this file.
const std::string kPartIni = "[Freshen]\nVersion=1.5\nPadFile=http://127.0.0.1/tool.xml\n";

// The cases fill this by position, so a field that is added or moved here shifts the values in
// every row of the table.
struct Expected
{
    std::string IniFile;
    std::string AppName;
    std::string Version;
    std::string VersionText;
    std::string PadFile;
    std::string Remarks;
    bool Silent = false;
    // Compared with hasRequiredValues. In the table it is true exactly where AppName, Version and
    // PadFile are all non-empty.
    bool complete = false;
};

struct ConfigCase
{
    const char* name;
    /// Files to create, relative to the world: "cwd/..." is the current folder and "prog/..."
    /// the program's folder, where the program "prog/freshen" carries version 2.6.1.42.
    std::vector<std::pair<std::string, std::string>> textFiles;
    std::vector<std::pair<std::string, platform::FileVersion>> versionFiles;
    std::vector<std::string> parameters;
    Expected expected;
};

// Parameters take effect from left to right. An INI file named by -f: replaces what came before
// it, so "-a=Mine -f:part.ini" ends with an empty AppName, while the reverse order keeps "Mine". A
// file that is not found changes nothing but IniFile. The defaults apply only without parameters
// and without an INI file beside the program.
TEST(ConfigureWizard, SourcesAndTheirPrecedence)
{
    const std::string pad = "http://127.0.0.1/tool.xml";
    const std::string fromIni = "<b>Read me</b>";
    const ConfigCase cases[] = {
        {"defaults with no parameters and no INI beside the program",
         {},
         {},
         {},
         {"", "Freshen", "2.6.1.42", "2.6.1 (build 42)", freshen::DefaultPadFile(), "", false,
          true}},
        {"an INI beside the program takes the place of the defaults",
         {{"prog/freshen.ini", "[Freshen]\nAppName=Tool\n"}},
         {},
         {},
         {"", "Tool", "", "", "", "", false, false}},
        {"-s alone: with parameters there are no defaults",
         {},
         {},
         {"-s"},
         {"", "", "", "", "", "", true, false}},
        {"-s plus anything is silent",
         {},
         {},
         {"-a=Tool", "-v=1.5", "-p=" + pad, "-silently-please"},
         {"", "Tool", "1.5", "", pad, "", true, true}},
        {"prefixes in capitals",
         {},
         {},
         {"-A=Tool", "-V=1.5", "-P=" + pad, "-R=<b>r</b>", "-F:none.ini", "-S"},
         {"none.ini", "Tool", "1.5", "", pad, "<b>r</b>", true, true}},
        {"the value is everything after the prefix; unknown parameters are ignored",
         {},
         {},
         {"-a= My Tool =1", "plain", "-x=1", "-v=1.5", "-p=" + pad, "-a"},
         {"", " My Tool =1", "1.5", "", pad, "", false, true}},
        {"-a= empty ends the wizard",
         {{"prog/freshen.ini", kFullIni}},
         {},
         {"-a="},
         {"", "", "1.5", "", pad, fromIni, false, false}},
        {"-f: after -a= clears AppName",
         {{"cwd/part.ini", kPartIni}},
         {},
         {"-a=Mine", "-f:part.ini"},
         {"part.ini", "", "1.5", "", pad, "", false, false}},
        {"-a= after -f: wins",
         {{"cwd/part.ini", kPartIni}},
         {},
         {"-f:part.ini", "-a=Mine"},
         {"part.ini", "Mine", "1.5", "", pad, "", false, true}},
        {"-f: found only in the program's folder",
         {{"prog/only.ini", kFullIni}},
         {},
         {"-f:only.ini"},
         {"only.ini", "Tool", "1.5", "", pad, fromIni, false, true}},
        {"-f: in the current folder before the program's folder",
         {{"cwd/both.ini", "[Freshen]\nAppName=Here\n"}, {"prog/both.ini", kFullIni}},
         {},
         {"-f:both.ini"},
         {"both.ini", "Here", "", "", "", "", false, false}},
        {"-f: found nowhere is ignored and keeps its name",
         {},
         {},
         {"-a=Tool", "-f:nowhere.ini", "-v=1.5", "-p=" + pad},
         {"nowhere.ini", "Tool", "1.5", "", pad, "", false, true}},
        {"-v= names a file in the program's folder",
         {},
         {{"prog/tool.exe", {3, 1, 4, 0}}},
         {"-a=Tool", "-v=tool.exe", "-p=" + pad},
         {"", "Tool", "3.1.4", "", pad, "", false, true}},
        {"-v= file in the current folder before the program's folder",
         {},
         {{"cwd/tool.exe", {5, 0, 0, 7}}, {"prog/tool.exe", {3, 1, 4, 0}}},
         {"-a=Tool", "-v=tool.exe", "-p=" + pad},
         {"", "Tool", "5.0.0.7", "5.0.0 (build 7)", pad, "", false, true}},
        {"-v= with a text that names no file",
         {},
         {},
         {"-a=Tool", "-v=1.2.3", "-p=" + pad},
         {"", "Tool", "1.2.3", "", pad, "", false, true}},
        {"-v= file without a version",
         {{"cwd/readme.txt", "no version here"}},
         {},
         {"-a=Tool", "-v=readme.txt", "-p=" + pad},
         {"", "Tool", "0.0.0", "", pad, "", false, true}},
        {"Silent 0x10 beside the program, -a= on the command line",
         {{"prog/freshen.ini", kFullIni + "Silent=0x10\n"}},
         {},
         {"-a=Other"},
         {"", "Other", "1.5", "", pad, fromIni, true, true}},
        {"Silent true is not silent",
         {{"prog/freshen.ini", kFullIni + "Silent=true\n"}},
         {},
         {},
         {"", "Tool", "1.5", "", pad, fromIni, false, true}},
    };
    for (const auto& c : cases) {
        // A new world for each case, so no INI or version file of one row can be found by the
        // next.
        testsupport::TempDir world;
        std::filesystem::create_directories(world.Path() / "cwd");
        std::filesystem::create_directories(world.Path() / "prog");
        WritePe(world / "prog/freshen", {2, 6, 1, 42});
        for (const auto& [path, content] : c.textFiles)
            testsupport::WriteWholeFile(world / path, content);
        for (const auto& [path, version] : c.versionFiles)
            WritePe(world / path, version);
        // Declared after world and so destroyed before it: the process leaves the folder before
        // the folder is deleted.
        const CurrentFolder inWorld(world.Path() / "cwd");

        // The program path lies in "prog" while the current folder is "cwd", so the result shows
        // which of the two was searched first.
        const auto config = ConfigureWizard(c.parameters, world / "prog/freshen");
        const TIniRec& rec = config.rec;
        const Expected& e = c.expected;
        EXPECT_EQ(rec.IniFile, e.IniFile) << c.name;
        EXPECT_EQ(rec.AppName, e.AppName) << c.name;
        EXPECT_EQ(rec.Version, e.Version) << c.name;
        EXPECT_EQ(rec.VersionText, e.VersionText) << c.name;
        EXPECT_EQ(rec.PadFile, e.PadFile) << c.name;
        EXPECT_EQ(rec.Remarks, e.Remarks) << c.name;
        EXPECT_EQ(rec.Silent, e.Silent) << c.name;
        EXPECT_EQ(config.hasRequiredValues, e.complete) << c.name;
    }
}

TEST(ConfigureWizard, DefaultPadAddressAndIniName)
{
    EXPECT_EQ(freshen::DefaultPadFile(), "http://" MAKER_HOST "/freshen/freshen.xml");
    // The dot in "app.d" belongs to a folder and must not be taken for the start of an extension.
    // In the next line ".exe" is a real extension and is replaced.
    EXPECT_EQ(freshen::DefaultIniFile("/opt/app.d/freshen"), "/opt/app.d/freshen.ini");
    EXPECT_EQ(freshen::DefaultIniFile("/opt/app/freshen.exe"), "/opt/app/freshen.ini");
}

#ifdef FRESHEN_BINARY
// exitCode stays at -1 when the program did not exit normally, for instance after a signal, so
// such a run cannot pass for a success.
struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a copy of the built program in a folder of its own, so that no INI file that happens
// to lie beside the build output can change what it does.
RunResult RunFreshen(const testsupport::TempDir& dir, const std::string& arguments)
{
    const std::string program = dir / "freshen";
    // A test may run the program several times in one folder. The copy is made once, and an INI
    // file written between two runs stays for the next.
    if (!std::filesystem::exists(program))
        std::filesystem::copy_file(FRESHEN_BINARY, program);
    // Without a display, so the wizard never opens a window for a test to close.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + program
                                + "' " + arguments + " >'" + (dir / "out") + "' 2>'" + (dir / "err")
                                + "' </dev/null";
    // Only the paths are in single quotes, so the shell splits the arguments at blanks: "-A=
    // -V=1.0 -P=" arrives as three parameters. Each run overwrites the files out and err.
    const int status = std::system(command.c_str());
    RunResult result;
    // std::system returns a wait status, not the exit code, so the code has to be taken out with
    // these macros.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = testsupport::ReadWholeFile(dir / "out");
    result.err = testsupport::ReadWholeFile(dir / "err");
    return result;
}

// Nothing to check ends with 0 and one line on stderr that says what is missing.
bool IsNothingToCheckLine(const std::string& err)
{
    return err.starts_with("freshen: nothing to check: no ") && err.ends_with("\n")
           && err.find('\n') == err.size() - 1;
}

TEST(FreshenProgram, EndsWithOneLineWithoutRequiredValues)
{
    testsupport::TempDir dir;
    for (const char* arguments : {"-a=", "-s", "-A= -V=1.0 -P="}) {
        const RunResult run = RunFreshen(dir, arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_TRUE(IsNothingToCheckLine(run.err)) << arguments << ": " << run.err;
    }
    // The defaults are complete, and a visible run needs a display, which the test has not:
    // it names the silent command that checks the same without a window, defaults spelled out.
    const RunResult defaults = RunFreshen(dir, "");
    EXPECT_EQ(defaults.exitCode, 3);
    EXPECT_NE(defaults.err.find("; freshen -s -a=Freshen -v="), std::string::npos) << defaults.err;
    EXPECT_NE(defaults.err.find(" -p=http://"), std::string::npos) << defaults.err;
    // The INI file beside the program is the program's path with ".ini": it replaces the
    // defaults, and this one lacks the PAD address.
    testsupport::WriteWholeFile(dir / "freshen.ini", "[Freshen]\nAppName=Tool\nVersion=1.0\n");
    const RunResult withIni = RunFreshen(dir, "");
    EXPECT_EQ(withIni.exitCode, 0);
    EXPECT_TRUE(IsNothingToCheckLine(withIni.err)) << withIni.err;
}

TEST(FreshenProgram, HelpAndVersion)
{
    testsupport::TempDir dir;
    const RunResult version = RunFreshen(dir, "--version");
    EXPECT_EQ(version.exitCode, 0);
    // The version macro is a string literal that the compiler joins to its neighbours, so the
    // output must match to the last line break.
    EXPECT_EQ(version.out, "freshen " LANSCOUT_VERSION "\n");
    const RunResult help = RunFreshen(dir, "--help");
    EXPECT_EQ(help.exitCode, 0);
    // Besides the options, the help must name the INI file with its full path. That path is worked
    // out from where the program lies, so it has to point into this test's folder.
    const std::vector<std::string> words = {
        "-f:", "-a=", "-v=", "-p=", "-r=", "-s", dir / "freshen.ini"};
    for (const auto& word : words)
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}
#endif

} // namespace
