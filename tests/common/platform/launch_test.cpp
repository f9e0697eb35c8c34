/*
 * Starts real programs and scripts through ShellOpen and examines what reached them. Most of them
 * end in the helper program, which writes its arguments, folder, session and descriptors to the
 * marker file; Started launches, waits for that record, parses it and removes it, so one marker
 * serves many launches in turn. Environment variables set by the fixture choose the marker and the
 * PATH, and a script named xdg-open stands in for the desktop's opener. Failures are judged by the
 * returned error and message, and some tests also check that no child process is left.
 */
#include "common/platform/launch.h"
#include "tests/support/temp_world.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::ShellOpen;
using platform::ShowMode;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// What the helper program wrote about the process it ran in.
struct Record
{
    std::string cwd;
    // Neither id can be 0 in a record that was read, so 0 shows that the line was missing.
    pid_t pid = 0;
    pid_t sid = 0;
    std::string stdinKind;
    std::string stdoutKind;
    std::string fds;
    std::string terminal;
    std::vector<std::string> args;
};

// Waits up to ten seconds for the record, then sorts its "key=value" lines into the fields.
// Unknown keys are passed over, and nothing is returned if no record came in time.
std::optional<Record> ReadRecord(const std::string& path)
{
    // The launched program runs on its own time; the helper renames its record into place,
    // so the file either is complete or is not there yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Record record;
    std::istringstream lines(testsupport::ReadWholeFile(path));
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first equals sign only, so "arg=a=b" gives the key "arg" and the value
        // "a=b". An argument with a line break in it would not survive this format.
        const auto equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "cwd")
            record.cwd = value;
        else if (key == "pid")
            record.pid = std::stoi(value);
        else if (key == "sid")
            record.sid = std::stoi(value);
        else if (key == "stdin")
            record.stdinKind = value;
        else if (key == "stdout")
            record.stdoutKind = value;
        else if (key == "fds")
            record.fds = value;
        else if (key == "terminal")
            record.terminal = value;
        else if (key == "arg")
            record.args.push_back(value);
    }
    // Without this the next launch in the same test would find the old record at once and take it
    // for its own.
    std::filesystem::remove(path);
    return record;
}

// The mode is set by chmod after writing, so the umask has no say in it. The assertion ends only
// this function, not the test that calls it.
void WriteFile(const std::string& path, const std::string& content, mode_t mode)
{
    testsupport::WriteWholeFile(path, content);
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Because of exec the helper takes over the shell's process and keeps its id, which the session
// check relies on. The quoted "$@" passes every argument on as it came, including empty ones and
// those with spaces. The path of the program must not contain a single quote.
std::string Exec(const std::string& program)
{
    return "exec '" + program + "' \"$@\"\n";
}

// Members are initialised in the order of their declaration, so m_dir comes first and the paths
// and the environment settings build on it. The constructor body then makes the two folders.
class Launch : public ::testing::Test
{
protected:
    Launch()
    {
        std::filesystem::create_directories(m_work);
        std::filesystem::create_directories(m_bin);
    }

    // An executable script that hands its arguments to the helper, as a program would get them.
    std::string Program(const std::string& name)
    {
        std::string path = m_dir / name;
        WriteFile(path, "#!/bin/sh\n" + Exec(LAUNCH_HELPER), 0755);
        return path;
    }

    // A stand-in for the desktop's opener on PATH: the real one needs a desktop session.
    void InstallOpener()
    {
        WriteFile(m_bin + "/xdg-open", "#!/bin/sh\n" + Exec(LAUNCH_HELPER), 0755);
    }

    // Returns a value, so it can only use the expectations that do not leave the function. When no
    // record arrives it returns an empty one, and the caller's comparisons fail without touching a
    // missing value.
    Record Started(const std::string& file, const std::string& parameters,
                   const std::string& directory, ShowMode show = ShowMode::Hidden)
    {
        const platform::LaunchResult result = ShellOpen(file, parameters, directory, show);
        EXPECT_TRUE(result.started) << file << ": " << result.message;
        EXPECT_EQ(result.error, 0) << file;
        const auto record = ReadRecord(m_marker);
        EXPECT_TRUE(record) << file << " wrote no record";
        return record.value_or(Record{});
    }

    TempDir m_dir;
    std::string m_marker = m_dir / "marker";
    std::string m_work = m_dir / "work";
    std::string m_bin = m_dir / "bin";
    ScopedEnv m_markerEnv{"LAUNCH_MARKER", m_marker};
    // The test's own folder comes first, so a script placed there wins over an installed program
    // of the same name. The system folders stay for tools the scripts call, such as sleep.
    ScopedEnv m_path{"PATH", m_bin + ":/usr/bin:/bin"};
    ScopedEnv m_terminal{"LAUNCH_VIA_TERMINAL", std::nullopt};
};

TEST_F(Launch, ProgramStartsDetachedInItsFolderWithNothingInherited)
{
    // A descriptor without close-on-exec, as a careless library might leave one.
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // Started returns only after the record is there, so the leaked descriptor stays open for the
    // whole launch.
    const Record record = Started(Program("tool"), "one 'two words'", m_work);
    close(leaked);

    EXPECT_EQ(record.args, (std::vector<std::string>{"one", "two words"}));
    EXPECT_EQ(record.cwd, m_work);
    EXPECT_NE(record.sid, getsid(0));
    EXPECT_EQ(record.sid, record.pid) << "the program leads a session of its own";
    EXPECT_EQ(record.stdinKind, "null");
    EXPECT_EQ(record.stdoutKind, "null");
    // The helper lists only descriptors above 2, so an empty list shows that the one opened above
    // did not get through.
    EXPECT_EQ(record.fds, "");
    // Once it has ended it is reaped, so no zombie of it stays: a zombie would still take a
    // signal, and waiting for it would still find it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Signal 0 is not delivered; kill only reports whether the process still exists. The helper
    // may still be ending when its record appears, hence the loop.
    while (kill(record.pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(kill(record.pid, 0), -1) << "the ended program was not reaped";
    errno = 0;
    // With WNOHANG a child that is still running would give 0 and an ended one its id. Only -1
    // with ECHILD says that the test process has no children at all.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Launch, ParametersArriveAsWordsAndNeverReachAShell)
{
    const std::string tool = Program("tool");
    const std::string touched = m_dir / "touched";
    // Each row gives a parameter string and the words it must become. Quotes group and disappear,
    // a backslash before a space joins two parts, and "" makes an empty word. Inside double quotes
    // a backslash escapes a quote or another backslash but stays in "\x"; inside single quotes it
    // is an ordinary character. Operators, variables, substitutions and stars come through as
    // text.
    const struct
    {
        std::string parameters;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  spaced\tout  ", {"spaced", "out"}},
        {"\"; touch " + touched + "\"", {"; touch " + touched}},
        {"; touch " + touched, {";", "touch", touched}},
        {"$(touch " + touched + ") `touch " + touched + "`",
         {"$(touch", touched + ")", "`touch", touched + "`"}},
        {"\"$(id)\" '`id`' $HOME", {"$(id)", "`id`", "$HOME"}},
        {"a|b&&c>" + touched + " *", {"a|b&&c>" + touched, "*"}},
        {R"("say \"hi\"" 'c\d' e\ f "back\\slash" "\x" "")",
         {"say \"hi\"", "c\\d", "e f", "back\\slash", "\\x", ""}},
        {"'open quote runs on", {"open quote runs on"}},
    };
    for (const auto& c : cases) {
        const Record record = Started(tool, c.parameters, m_work);
        EXPECT_EQ(record.args, c.args) << "parameters: " << c.parameters;
    }
    // Several rows would create this file if a shell ever read their parameters, so one check
    // after the loop covers them together.
    EXPECT_FALSE(std::filesystem::exists(touched));
}

TEST_F(Launch, RelativeNamesAreFoundInTheDirectory)
{
    Program("tool");
    // The folder of the tool is not on PATH, so it can only have been found through the directory
    // argument.
    EXPECT_EQ(Started("tool", "x", m_dir.Path().string()).args, std::vector<std::string>{"x"});
    // A relative directory is taken from the current folder, and the name from the directory.
    const auto here = std::filesystem::current_path();
    // With "work" as the directory, "../tool" means work/../tool, which is the tool in m_dir.
    // Taken from the current folder it would point one level above m_dir. The current folder is
    // restored only after the record has been read.
    std::filesystem::current_path(m_dir.Path());
    const Record record = Started("../tool", "", "work");
    std::filesystem::current_path(here);
    EXPECT_EQ(record.cwd, m_work);
}

TEST_F(Launch, ShellScriptsRunThroughTheShell)
{
    // The kernel starts none of these by itself: without an execute bit exec fails with EACCES,
    // and without an interpreter line it fails with ENOEXEC. To the shell that runs them the "#!"
    // line is only a comment, so the missing interpreter does no harm.
    const struct
    {
        const char* name;
        const char* file;
        std::string content;
        mode_t mode;
    } cases[] = {
        {"no execute bit, no interpreter line", "job.sh", Exec(LAUNCH_HELPER), 0644},
        {"no execute bit, an interpreter that is not there", "odd.sh",
         "#!/nonexistent/interpreter\n" + Exec(LAUNCH_HELPER), 0644},
        {"execute bit but no interpreter line", "plain.sh", Exec(LAUNCH_HELPER), 0755},
    };
    for (const auto& c : cases) {
        WriteFile(m_dir / c.file, c.content, c.mode);
        const Record record = Started(m_dir / c.file, "\"a b\" c", m_work);
        EXPECT_EQ(record.args, (std::vector<std::string>{"a b", "c"})) << c.name;
        EXPECT_EQ(record.cwd, m_work) << c.name;
    }
}

TEST_F(Launch, DocumentsFoldersAndAddressesGoToTheOpener)
{
    InstallOpener();
    WriteFile(m_dir / "notes.txt", "text", 0644);
    WriteFile(m_dir / "Upper.SH", "echo not a script by its name", 0644);
    // A relative name must reach the opener as a full path, because it was found in the directory
    // argument. Addresses must arrive unchanged, with "?" and "&" intact.
    const struct
    {
        std::string file;
        std::string opened;
    } cases[] = {
        {m_dir / "notes.txt", m_dir / "notes.txt"},
        {"notes.txt", m_dir / "notes.txt"},
        {m_dir / "Upper.SH", m_dir / "Upper.SH"},
        {m_work, m_work},
        {"https://example.com/a?b=c&d", "https://example.com/a?b=c&d"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
    };
    for (const auto& c : cases) {
        // The comparison below allows exactly one argument, so it also shows that the parameters
        // were dropped.
        const Record record = Started(c.file, "ignored parameters", m_dir.Path().string());
        EXPECT_EQ(record.args, std::vector<std::string>{c.opened}) << c.file;
    }
}

TEST_F(Launch, FailuresComeBackWithTheirErrorAndText)
{
    // Has an execute bit but neither an interpreter line nor a script's name, so ENOEXEC must come
    // back to the caller. The same content problem in plain.sh, in the test above, is solved by
    // running it through the shell.
    WriteFile(m_dir / "garbage", "this is no program\n", 0755);
    WriteFile(m_dir / "notes.txt", "text", 0644);
    const std::string tool = Program("tool");
    const struct
    {
        const char* name;
        std::string file;
        std::string directory;
        // An empty path stands for the usual PATH. The last row names m_bin alone, which holds no
        // xdg-open in this test and shuts out one installed on the machine.
        std::string path;
        int error;
        const char* message;
    } cases[] = {
        {"missing file", m_dir / "missing", "", "", ENOENT, "No such file or directory"},
        {"missing relative file", "missing", m_work, "", ENOENT, "No such file or directory"},
        {"empty name", "", m_work, "", ENOENT, "No such file or directory"},
        {"drive-like name is no address", "C:\\tools\\x.bat", m_work, "", ENOENT,
         "No such file or directory"},
        {"exec refuses the file", m_dir / "garbage", m_work, "", ENOEXEC, "Exec format error"},
        {"working folder missing", tool, m_dir / "gone", "", ENOENT, "No such file or directory"},
        {"no opener on PATH", m_dir / "notes.txt", m_work, m_bin, ENOENT,
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        // Lives for one row, so a narrowed PATH does not carry over to the next.
        const ScopedEnv path("PATH", c.path.empty() ? m_bin + ":/usr/bin:/bin" : c.path);
        const platform::LaunchResult result = ShellOpen(c.file, "", c.directory, ShowMode::Hidden);
        EXPECT_FALSE(result.started) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
    }
    // No failed launch may have run the helper, and none may leave a child behind, neither running
    // nor waiting to be collected.
    EXPECT_FALSE(std::filesystem::exists(m_marker));
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// The desktop's opener tells by its exit status whether it could open the file: one that
// fails at once is a failed launch with its reason. One still busy after a moment has handed
// the file to a program and is not waited for; neither is a program started directly, which
// may end as it likes.
TEST_F(Launch, AnOpenerThatFailsAtOnceIsAFailedLaunch)
{
    WriteFile(m_dir / "notes.txt", "text", 0644);
    // The busy scripts look for the first file and create the second at their end. This lets the
    // test hold a script open for as long as it needs and see whether it has finished.
    const std::string release = m_dir / "release";
    const std::string finished = m_dir / "finished";
    // Waits (at most a minute) until the test lets it go, then leaves a mark.
    const std::string waitForRelease = "i=0; while [ ! -e '" + release
                                       + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); "
                                         "done; : > '"
                                       + finished + "'\n";
    // Statuses 3 and 4 come with an explanation in brackets, while 9 has none and is told by
    // number alone. "kill -9 $$" makes the script end itself by a signal, which has no exit status
    // and so gets a message of its own. The busy script fails in the end too, but too late to
    // count.
    const struct
    {
        const char* name;
        std::string script;
        bool started;
        const char* message;
    } cases[] = {
        {"opener fails at once", "exit 4\n", false,
         "xdg-open failed with exit status 4 (the action failed)"},
        {"opener finds no tool", "exit 3\n", false,
         "xdg-open failed with exit status 3 (a required tool could not be found)"},
        {"opener fails with another status", "exit 9\n", false,
         "xdg-open failed with exit status 9"},
        {"opener killed at once", "kill -9 $$\n", false, "xdg-open was ended by signal 9"},
        {"opener succeeds at once", "exit 0\n", true, ""},
        {"opener still busy, fails later", waitForRelease + "exit 4\n", true, ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(release);
        std::filesystem::remove(finished);
        WriteFile(m_bin + "/xdg-open", "#!/bin/sh\n" + c.script, 0755);
        const auto start = std::chrono::steady_clock::now();
        const platform::LaunchResult result =
            ShellOpen(m_dir / "notes.txt", "", m_work, ShowMode::Hidden);
        // The busy script would hold out for about a minute, so a launch that waited for it would
        // miss this limit by far.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
        EXPECT_EQ(result.started, c.started) << c.name;
        // Zero even for the failed rows: the opener itself did start, so there is no system error
        // and the reason stands only in the message.
        EXPECT_EQ(result.error, 0) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        // Must be checked before the release file is written, since after that the busy script is
        // free to finish at any time.
        EXPECT_FALSE(std::filesystem::exists(finished)) << c.name << ": the opener was waited for";
        testsupport::WriteWholeFile(release, "");
    }

    // Programs started directly are not judged by how they end, nor waited for.
    WriteFile(m_dir / "fails", "#!/bin/sh\nexit 4\n", 0755);
    // The same exit status 4 that made the opener's launch fail counts for nothing here.
    const platform::LaunchResult failing = ShellOpen(m_dir / "fails", "", m_work, ShowMode::Hidden);
    EXPECT_TRUE(failing.started) << failing.message;
    std::filesystem::remove(release);
    std::filesystem::remove(finished);
    WriteFile(m_dir / "busy", "#!/bin/sh\n" + waitForRelease, 0755);
    EXPECT_TRUE(ShellOpen(m_dir / "busy", "", m_work, ShowMode::Hidden).started);
    EXPECT_FALSE(std::filesystem::exists(finished)) << "the program was waited for";
    testsupport::WriteWholeFile(release, "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The program is let go only after ShellOpen has returned, so the mark it leaves shows that it
    // lived on without the launcher.
    while (!std::filesystem::exists(finished) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(finished)) << "the program did not run on";
}

TEST_F(Launch, ShownScriptsRunInTheTerminalWhenThereIsADisplay)
{
    const std::string terminal = m_bin + "/my-terminal";
    // Refuses to run unless its first argument is -e, so the test also fixes how the terminal is
    // called. It then drops that argument and starts the rest with the mark that the helper
    // records.
    WriteFile(terminal,
              "#!/bin/sh\n[ \"$1\" = -e ] || exit 1\nshift\nLAUNCH_VIA_TERMINAL=yes exec \"$@\"\n",
              0755);
    WriteFile(m_dir / "job.sh", Exec(LAUNCH_HELPER), 0644);
    const std::string tool = Program("tool");
    const ScopedEnv terminalEnv("TERMINAL", "my-terminal");
    // Cleared so that DISPLAY alone decides in this test, even when it runs inside a Wayland
    // session.
    const ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    {
        const ScopedEnv display("DISPLAY", ":99");
        const Record script = Started(m_dir / "job.sh", "a 'b c'", m_work, ShowMode::Normal);
        EXPECT_EQ(script.terminal, "yes");
        EXPECT_EQ(script.args, (std::vector<std::string>{"a", "b c"}));
        EXPECT_EQ(script.cwd, m_work);
        EXPECT_EQ(script.stdinKind, "null");
        // Hidden scripts and programs that are no script start without a terminal.
        EXPECT_EQ(Started(m_dir / "job.sh", "", m_work, ShowMode::Hidden).terminal, "");
        // The tool has an execute bit, an interpreter line and no .sh ending, and is started as a
        // program even when it is to be shown.
        EXPECT_EQ(Started(tool, "", m_work, ShowMode::Normal).terminal, "");
    }
    const ScopedEnv noDisplay("DISPLAY", std::nullopt);
    // Without a display a script that should be shown is not refused; it runs directly and still
    // gets its arguments.
    const Record direct = Started(m_dir / "job.sh", "x", m_work, ShowMode::Normal);
    EXPECT_EQ(direct.terminal, "");
    EXPECT_EQ(direct.args, std::vector<std::string>{"x"});
}

TEST_F(Launch, ProgramsAreFoundOnPathButNeverInTheCurrentFolder)
{
    std::filesystem::create_directories(m_work);
    // These scripts are only looked up and never run, so an interpreter line is all they need.
    WriteFile(m_bin + "/ontool", "#!/bin/sh\n", 0755);
    WriteFile(m_work + "/cwdtool", "#!/bin/sh\n", 0755);
    WriteFile(m_work + "/plain", "text", 0644);
    // Makes the folder that holds cwdtool the current one. If an empty PATH entry were read as the
    // current folder, the bare name would be found.
    const testsupport::ScopedWorkingDirectory inWork(m_work);
    // Empty entries, at either end and in the middle, mean the current folder to a shell.
    const ScopedEnv path("PATH", ":" + m_bin + "::/usr/bin:");
    // A name with a slash is not looked up on PATH: "./cwdtool" comes back just as it was given,
    // not as a full path. The file "plain" exists but has no execute bit, so it counts as not
    // found, which is told by an empty string.
    const struct
    {
        std::string name;
        std::string expected;
    } cases[] = {
        {"ontool", m_bin + "/ontool"}, {"cwdtool", ""},         {"./cwdtool", "./cwdtool"},
        {m_work + "/plain", ""},       {"no-such-program", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FindProgram(c.name), c.expected) << c.name;
}

TEST(ErrorMessage, IsTheSystemTextWithoutTrailingPunctuation)
{
    EXPECT_EQ(platform::ErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(platform::ErrorMessage(EACCES), "Permission denied");
    // A number the system does not know still gives a text, with the number in it, and not an
    // empty message.
    EXPECT_EQ(platform::ErrorMessage(123456), "Unknown error 123456");
}

} // namespace
