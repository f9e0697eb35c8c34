/*
 * Starts a built program as a child process in a private set of folders and collects what it
 * leaves behind: exit code, output, log and marker files. A test writes its INI file and scripts
 * first, then calls Run, which hands over to RunCopy; that blocks until the child ends. Markers
 * come from scripts that may outlive the child, so they are polled for, while the log is read and
 * split in one go. The date helpers at the end let a test compute the dates it expects.
 */
#include "tests/lsc/app/lsc_runner.h"

#include "common/platform/local_time.h"

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace lsctest {
namespace {

// The pointers refer to the characters inside `strings`, so that vector must outlive the result
// and must not be changed while it is in use. The closing null pointer is what ends an argv or
// envp array.
std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

LscWorld::LscWorld()
{
    std::filesystem::create_directories(DataDir());
    std::filesystem::create_directories(Files());
    std::filesystem::create_directories(WorkDir());
    std::filesystem::create_directories(m_world.Root().Path() / "markers");
}

void LscWorld::WriteIni(const std::string& content) const
{
    testsupport::WriteWholeFile(IniPath(), content);
}

std::string LscWorld::MarkerPath(const std::string& name) const
{
    return (m_world.Root().Path() / "markers" / name).string();
}

std::string LscWorld::WriteMarkerScript(const std::string& folder, const std::string& name) const
{
    const std::string path = folder + "/" + name;
    const std::string marker = MarkerPath(name);
    // The test may run the program with a PATH that holds nothing; the script needs mv.
    testsupport::WriteWholeFile(path, "#!/bin/sh\n"
                                      "PATH=/usr/bin:/bin\n"
                                      "{ printf 'cwd=%s\\n' \"$(pwd)\"\n"
                                      "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
                                      "} > '"
                                          + marker + ".part' && mv '" + marker + ".part' '" + marker
                                          + "'\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// Polls every 10 ms and looks for the marker before the clock, so one that already exists is
// returned even with a time-out of zero. An empty result means a time-out, as a marker script
// always writes at least its cwd line.
std::string LscWorld::WaitForMarker(const std::string& name,
                                    std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!MarkerExists(name)) {
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testsupport::ReadWholeFile(MarkerPath(name));
}

bool LscWorld::MarkerExists(const std::string& name) const
{
    return std::filesystem::exists(MarkerPath(name));
}

RunResult LscWorld::Run(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env,
                        const std::vector<std::string>& prefix) const
{
    return RunCopy(LSC_BINARY, args, env, prefix);
}

RunResult LscWorld::RunCopy(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env,
                            const std::vector<std::string>& prefix) const
{
    // With a prefix, argv[0] is the prefix's program and ours is merely one of its arguments.
    // posix_spawn does not search PATH, so argv[0] must be a path, such as /usr/bin/timeout.
    std::vector<std::string> argv = prefix;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());

    // A map holds one value per name, so a later assignment replaces an inherited one instead of
    // adding a second entry.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    vars["LC_ALL"] = "C";
    // Without a display unless a test gives one, so no run opens a window on the desktop of
    // whoever runs the tests.
    vars.erase("DISPLAY");
    vars.erase("WAYLAND_DISPLAY");
    vars.erase("QT_QPA_PLATFORM");
    // Applied last, so a test can override LC_ALL or bring back one of the variables erased above.
    for (const auto& [key, value] : env)
        vars[key] = value;
    std::vector<std::string> envp;
    for (const auto& [key, value] : vars)
        envp.push_back(key + "=" + value);

    // Both files lie outside the working folder, so capturing output adds nothing there. Each run
    // truncates them.
    const std::string outPath = m_world.Root() / "lsc.out";
    const std::string errPath = m_world.Root() / "lsc.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const std::string workDir = WorkDir();
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    // Taken only now that argv and envp are complete: a later push_back could move the strings and
    // leave these pointers dangling.
    std::vector<char*> cArgv = CStrings(argv);
    std::vector<char*> cEnvp = CStrings(envp);
    pid_t pid = 0;
    const int spawnError =
        posix_spawn(&pid, cArgv[0], &actions, nullptr, cArgv.data(), cEnvp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
        throw std::runtime_error("cannot start " + argv[0]);

    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR means waiting again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    RunResult result;
    // A death by signal is reported as a shell does it: SIGKILL is 9, which gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = testsupport::ReadWholeFile(outPath);
    result.err = testsupport::ReadWholeFile(errPath);
    return result;
}

std::vector<LogLine> LscWorld::ReadLog() const
{
    const std::string content = testsupport::ReadWholeFile(LogPath());
    std::vector<LogLine> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos)
            throw std::runtime_error("log line without CR LF: " + content.substr(start));
        const std::string line = content.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            throw std::runtime_error("log line without TAB: " + line);
        // Only the first TAB splits, so further ones stay in the text. For "D T\tLoad : next\r\n"
        // the TAB is at 3 and CR at 15; the prefix is "D T", and the next line starts at 17.
        lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> LscWorld::ReadLogTexts() const
{
    std::vector<std::string> texts;
    for (const LogLine& line : ReadLog())
        texts.push_back(line.text);
    return texts;
}

namespace {

bool LocaleInstalled(const std::string& name)
{
    // Copied into a string because the next setlocale call may overwrite the buffer it returns.
    const std::string old = std::setlocale(LC_TIME, nullptr);
    const bool installed = std::setlocale(LC_TIME, name.c_str()) != nullptr;
    std::setlocale(LC_TIME, old.c_str());
    return installed;
}

} // namespace

// LC_ALL is set even when the locale is not installed, so a test that depends on it has to ask
// Ok() first.
ScopedLocale::ScopedLocale(const std::string& name)
    : m_ok(LocaleInstalled(name)), m_env("LC_ALL", name)
{
}

std::string ShortDate(int offset)
{
    return platform::FormatShortDate(platform::AddDays(platform::Today(), offset));
}

} // namespace lsctest
