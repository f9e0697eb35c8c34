#include "common/platform/launch.h"

#include "common/platform/posix/regular_file.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

LaunchResult Failure(int error)
{
    return {false, error, ErrorMessage(error)};
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size()
           && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Words as a POSIX shell splits them, with its quoting, and nothing else: no variables, no
// command substitution, no globbing, no separators. A quote left open runs to the end.
std::vector<std::string> SplitParameters(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const size_t end = std::min(text.find('\'', i + 1), text.size());
            word.append(text, i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            // Inside double quotes a backslash escapes only the characters that the shell
            // would otherwise treat specially there; before any other it stays a backslash.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()
                    && std::strchr("\"\\$`", text[i + 1]) != nullptr)
                    ++i;
                word += text[i];
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// A scheme of at least two characters and a colon ("https:", "mailto:"); one letter before
// a colon is more likely the drive of a path carried over from another system.
bool LooksLikeAddress(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2
        || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
           && access(path.c_str(), X_OK) == 0;
}

std::string CurrentFolder()
{
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The child changes into `directory` before it starts the program, so a relative name must
// become absolute first, or it would be looked up relative to the folder twice.
std::string ResolveFile(const std::string& file, const std::string& directory)
{
    if (file.front() == '/')
        return file;
    std::string folder = directory;
    if (folder.empty() || folder.front() != '/') {
        const std::string current = CurrentFolder();
        folder = folder.empty() ? current : current + "/" + folder;
    }
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + file;
}

// The file was a regular one when it was looked at; one put in its place since then (a FIFO
// that would block the read) is taken as a script without the line.
bool StartsWithInterpreterLine(const std::string& path)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    char head[2] = {};
    const ssize_t length = read(fd, head, sizeof head);
    close(fd);
    return length == 2 && head[0] == '#' && head[1] == '!';
}

// The user's terminal emulator: $TERMINAL where it names one, else Debian's alternative for
// the desktop's terminal, else xterm. All of them take the program to run after "-e".
std::string FindTerminal()
{
    const auto hasValue = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!hasValue("DISPLAY") && !hasValue("WAYLAND_DISPLAY"))
        return {};
    if (const char* terminal = std::getenv("TERMINAL"); terminal && *terminal) {
        if (std::string found = FindProgram(terminal); !found.empty())
            return found;
    }
    if (std::string found = FindProgram("x-terminal-emulator"); !found.empty())
        return found;
    return FindProgram("xterm");
}

// What the forked children tell the caller through the report pipe: the errno of a failed
// start, or the wait status of an opener that failed at once. Nothing at all means started.
struct ChildReport
{
    int error = 0;
    int openerStatus = 0;
};

void Report(int reportFd, const ChildReport& report)
{
    // A short write to a pipe of this size cannot be split; if it fails the caller sees a
    // start that worked, which is all that can be done from here.
    [[maybe_unused]] const ssize_t ignored = write(reportFd, &report, sizeof report);
}

[[noreturn]] void ReportAndExit(int reportFd, int error)
{
    Report(reportFd, {error, 0});
    _exit(127);
}

// How long the desktop's opener may take to say that it cannot open a file. An opener that
// is still running then has handed the file to a program, or is showing its own dialog.
constexpr long kOpenerWaitNs = 1'000'000'000;

long ElapsedNs(const timespec& since)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1'000'000'000L + (now.tv_nsec - since.tv_nsec);
}

// Runs in the forked intermediate child, so it makes only async-signal-safe calls. It is the
// opener's parent, so it can wait for it; it reports a failure that comes within the wait.
void ReportQuickOpenerFailure(pid_t opener, int reportFd)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const timespec step{0, 5'000'000};
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(opener, &status, WNOHANG);
        if (ended == opener) {
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                Report(reportFd, {0, status});
            return;
        }
        if ((ended < 0 && errno != EINTR) || ElapsedNs(start) >= kOpenerWaitNs)
            return;
        nanosleep(&step, nullptr);
    }
}

// xdg-open gives the reason of its failure by its exit status.
std::string OpenerFailureMessage(int status)
{
    if (WIFSIGNALED(status))
        return "xdg-open was ended by signal " + std::to_string(WTERMSIG(status));
    const int code = WEXITSTATUS(status);
    const char* const reasons[] = {nullptr, "error in command line syntax",
                                   "the file does not exist", "a required tool could not be found",
                                   "the action failed"};
    std::string message = "xdg-open failed with exit status " + std::to_string(code);
    if (code > 0 && code < static_cast<int>(std::size(reasons)))
        message += std::string(" (") + reasons[code] + ")";
    return message;
}

// Runs in the forked grandchild, so it makes only async-signal-safe calls.
[[noreturn]] void ExecChild(char* const* argv, char* const* env, const char* directory, int nullFd,
                            bool hidden, int reportFd)
{
    // A session of its own: the child has no controlling terminal, and neither a hang-up of
    // ours nor a signal to our process group reaches it.
    setsid();
    // Blocked and ignored signals survive exec; the program gets the defaults it expects
    // (a program started with SIGPIPE ignored misbehaves at its first broken pipe).
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction current
        {
        };
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            struct sigaction defaults
            {
            };
            defaults.sa_handler = SIG_DFL;
            sigaction(sig, &defaults, nullptr);
        }
    }
    if (directory && chdir(directory) != 0)
        ReportAndExit(reportFd, errno);
    if (dup2(nullFd, STDIN_FILENO) < 0)
        ReportAndExit(reportFd, errno);
    if (hidden && (dup2(nullFd, STDOUT_FILENO) < 0 || dup2(nullFd, STDERR_FILENO) < 0))
        ReportAndExit(reportFd, errno);
    // Descriptors that were opened without close-on-exec (by a library, say) must not leak
    // into the program; the report pipe stays until exec closes it.
    if (reportFd > 3)
        close_range(3, static_cast<unsigned>(reportFd) - 1, 0);
    close_range(static_cast<unsigned>(reportFd) + 1, ~0U, 0);
    execve(argv[0], argv, env);
    ReportAndExit(reportFd, errno);
}

// Double fork: the intermediate child exits soon and is reaped here, so the program is
// adopted by init and never becomes our zombie, and no SIGCHLD handling is needed. The
// grandchild reports a failed exec through a close-on-exec pipe; end of file means the exec
// worked. With `isOpener` the intermediate child first waits a moment for the grandchild, the
// desktop's opener, whose exit status is the answer to whether the file could be opened. A
// program started directly is not waited for: how it ends is its own business, and a scan
// must not pause for every program it starts.
LaunchResult Spawn(const std::vector<std::string>& args, const std::string& directory,
                   ShowMode show, bool isOpener = false)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    char* const* env = environ;
    const char* folder = directory.empty() ? nullptr : directory.c_str();
    const bool hidden = show == ShowMode::Hidden;

    const int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullFd < 0)
        return Failure(errno);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        close(nullFd);
        return Failure(error);
    }

    const pid_t middle = fork();
    if (middle == 0) {
        close(report[0]);
        // Our own SIGCHLD handling, ignoring included, must not take the opener's status.
        struct sigaction defaults
        {
        };
        defaults.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &defaults, nullptr);
        const pid_t child = fork();
        if (child < 0)
            ReportAndExit(report[1], errno);
        if (child > 0) {
            if (isOpener)
                ReportQuickOpenerFailure(child, report[1]);
            _exit(0);
        }
        ExecChild(argv.data(), env, folder, nullFd, hidden, report[1]);
    }
    const int forkError = errno;
    close(report[1]);
    close(nullFd);
    if (middle < 0) {
        close(report[0]);
        return Failure(forkError);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // Only the first report counts: a failed exec is reported before the opener's status.
    ChildReport childReport;
    ssize_t length;
    do {
        length = read(report[0], &childReport, sizeof childReport);
    } while (length < 0 && errno == EINTR);
    close(report[0]);
    if (length != static_cast<ssize_t>(sizeof childReport))
        return {true, 0, {}};
    if (childReport.error != 0)
        return Failure(childReport.error);
    return {false, 0, OpenerFailureMessage(childReport.openerStatus)};
}

} // namespace

// Programs of the desktop are looked up here, before the fork, because the search allocates
// and the forked child may not.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (end > start) {
            std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

LaunchResult ShellOpen(const std::string& file, const std::string& parameters,
                       const std::string& directory, ShowMode show)
{
    if (file.empty())
        return Failure(ENOENT);
    const std::string path = ResolveFile(file, directory);
    struct stat info
    {
    };
    const bool exists = stat(path.c_str(), &info) == 0;
    const int statError = exists ? 0 : errno;
    const bool regular = exists && S_ISREG(info.st_mode);
    const bool executable = regular && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    const bool isScript = regular && EndsWith(path, ".sh");
    std::vector<std::string> command;
    // An executable script without an interpreter line would fail to exec; the shell runs
    // it, as it would from a command line.
    if (executable && !(isScript && !StartsWithInterpreterLine(path))) {
        command = {path};
    } else if (isScript) {
        command = {"/bin/sh", path};
    } else {
        // Documents, folders and web addresses go to the desktop's opener, which takes the
        // one name and no parameters.
        if (!exists && !LooksLikeAddress(file))
            return Failure(statError);
        const std::string opener = FindProgram("xdg-open");
        if (opener.empty())
            return Failure(ENOENT);
        return Spawn({opener, exists ? path : file}, directory, show, true);
    }
    for (std::string& word : SplitParameters(parameters))
        command.push_back(std::move(word));
    if (isScript && show == ShowMode::Normal) {
        if (const std::string terminal = FindTerminal(); !terminal.empty())
            command.insert(command.begin(), {terminal, "-e"});
    }
    return Spawn(command, directory, show);
}

std::string FindTerminalEmulator()
{
    return FindTerminal();
}

std::string ErrorMessage(int error)
{
    char buffer[256];
    std::string message = strerror_r(error, buffer, sizeof buffer);
    while (!message.empty()
           && (std::isspace(static_cast<unsigned char>(message.back()))
               || std::iscntrl(static_cast<unsigned char>(message.back()))
               || message.back() == '.'))
        message.pop_back();
    return message;
}

} // namespace platform
